#!/usr/bin/env python3
"""Runs the shipped Archivematica normalization commands the way its Format
Policy Registry runs a Bash-script command: the placeholders replaced in the
script's text, the script run with bash, then its exit status, its one line
of event detail and the file at the output location checked.

usage: archivematica_host.py WBR MAKE_SAMPLE SAMPLES_DIR ADAPTERS_DIR
"""
import os
import shutil
import subprocess
import sys
import tempfile
import uuid
import zipfile

TARGETS = {  # script: (extension, check of the output file)
    "normalize-to-xlsx.sh": (".xlsx", lambda path: "xl/workbook.xml" in zipfile.ZipFile(path).namelist()),
    "normalize-to-ods.sh": (".ods", lambda path: zipfile.ZipFile(path).read("mimetype")
                            == b"application/vnd.oasis.opendocument.spreadsheet"),
    "normalize-to-csv.sh": (".csv", lambda path: os.path.getsize(path) > 0),
}


def run_command(script_text, placeholders, env):
    for name, value in placeholders.items():
        script_text = script_text.replace("%" + name + "%", value)
    with tempfile.NamedTemporaryFile("w", suffix=".sh", delete=False) as script:
        script.write(script_text)
    try:
        return subprocess.run(["bash", script.name], env=env, capture_output=True, text=True, timeout=120)
    finally:
        os.unlink(script.name)


def main():
    wbr, make_sample, samples, adapters = sys.argv[1:5]
    env = dict(os.environ, PATH=os.path.dirname(os.path.abspath(wbr)) + os.pathsep + os.environ["PATH"])
    version = subprocess.run([wbr, "--version"], capture_output=True, text=True).stdout.split()[-1]
    folder = os.path.join(adapters, "archivematica")
    failures, runs = [], 0
    with tempfile.TemporaryDirectory() as work:
        built = os.path.join(work, "built")
        os.mkdir(built)
        workbooks = [os.path.join(built, "sample.wb2"), os.path.join(built, "sample.wb3")]
        subprocess.run([make_sample, workbooks[0]], check=True)
        subprocess.run([make_sample, "--compound", workbooks[1]], check=True)
        if os.path.isdir(samples):
            workbooks += [os.path.join(samples, n) for n in sorted(os.listdir(samples))
                          if n.lower().endswith((".wb1", ".wb2", ".wb3"))]
        sheet_counts = {w: len(subprocess.run([wbr, "sheets", w], capture_output=True, text=True,
                                              check=True).stdout.splitlines()) for w in workbooks}
        for script_name, (extension, looks_right) in TARGETS.items():
            with open(os.path.join(folder, script_name), encoding="utf-8") as f:
                script_text = f.read()
            subcommands = subprocess.run([wbr, "--help"], capture_output=True, text=True).stdout
            supported = any(line.split()[:1] == [extension[1:]] for line in subcommands.splitlines())
            if not supported:
                print(f"note: this wbr has no {extension[1:]} command; {script_name} not run")
                continue
            for workbook in workbooks:
                # Archivematica keeps the transfer's name; one of them has none to go by.
                for kept_name in ("Budget 1994" + os.path.splitext(workbook)[1], "input"):
                    objects = os.path.join(work, "objects")
                    output_dir = os.path.join(work, "normalized") + os.sep
                    shutil.rmtree(objects, ignore_errors=True)
                    shutil.rmtree(output_dir, ignore_errors=True)
                    os.makedirs(objects)
                    os.makedirs(output_dir)
                    original = os.path.join(objects, kept_name)
                    shutil.copyfile(workbook, original)
                    placeholders = {
                        "fileFullName": original,
                        "outputDirectory": output_dir,
                        "prefix": "",
                        "fileName": os.path.splitext(kept_name)[0] if kept_name != "input" else kept_name,
                        "postfix": "-" + str(uuid.uuid4()),
                    }
                    output = (output_dir + placeholders["prefix"] + placeholders["fileName"] +
                              placeholders["postfix"] + extension)
                    done = run_command(script_text, placeholders, env)
                    runs += 1
                    label = f"{script_name} {os.path.basename(workbook)} as {kept_name!r}"
                    detail = done.stdout.strip().splitlines()
                    if len(detail) != 1 or f'program="wbr"; version="{version}"' not in detail[0]:
                        failures.append(f"{label}: event detail {done.stdout!r}")
                    refuses = extension == ".csv" and sheet_counts[workbook] != 1
                    if refuses:
                        if done.returncode == 0 or os.path.exists(output):
                            failures.append(f"{label}: a workbook of several sheets was not refused")
                    elif done.returncode != 0:
                        failures.append(f"{label}: exit {done.returncode}: {done.stdout!r} {done.stderr!r}")
                    elif not os.path.isfile(output) or not looks_right(output):
                        failures.append(f"{label}: no valid output at {output}")
        with open(os.path.join(folder, "event-detail.sh"), encoding="utf-8") as f:
            detail = run_command(f.read(), {}, env)
        if detail.returncode != 0 or detail.stdout.strip() != f'program="wbr"; version="{version}"':
            failures.append(f"event-detail.sh: {detail.stdout!r}")
    for failure in failures:
        print("FAIL:", failure)
    print(f"{runs} normalizations as Archivematica runs them")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
