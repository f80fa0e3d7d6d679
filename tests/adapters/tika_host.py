#!/usr/bin/env python3
"""Runs the shipped Apache Tika configurations the way Tika's external parser
does: the check command first, then for each workbook a temporary file named
`input`, the placeholders of commandLine replaced by the input and output
paths, the command run, its exit status and output file checked.

usage: tika_host.py WBR MAKE_SAMPLE SAMPLES_DIR ADAPTERS_DIR
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

MIME_TYPE = "application/x-quattropro"


def xml_config(path):
    """commandLine, checkCommandLine and supportedTypes of the XML form."""
    root = ET.parse(path).getroot()
    parser = next(p for p in root.iter("parser")
                  if p.get("class", "").endswith("external2.ExternalParser") and p.find("params") is not None)
    params = {}
    for param in parser.find("params"):
        if param.get("type") == "list":
            params[param.get("name")] = [s.text for s in param.findall("string")]
        else:
            params[param.get("name")] = param.text
    nested = parser.find("parser")
    params["outputParser"] = nested.get("class") if nested is not None else None
    return params


def json_config(path):
    with open(path, encoding="utf-8") as f:
        config = json.load(f)
    for entry in config["parsers"]:
        if "external-parser" in entry:
            params = dict(entry["external-parser"])
            params["outputParser"] = next(iter(params.get("outputParser", {})), None)
            return params
    raise AssertionError("no external-parser in " + path)


def substitute(command, input_file, output_file):
    return [part.replace("${INPUT_FILE}", input_file).replace("${OUTPUT_FILE}", output_file)
            for part in command]


def run_host(name, params, workbooks, env):
    failures = []
    if MIME_TYPE not in params["supportedTypes"]:
        failures.append(f"{name}: {MIME_TYPE} is not among the supported types")
    if "html" not in (params.get("outputParser") or "").lower() and "jsoup" not in (params.get("outputParser") or "").lower():
        failures.append(f"{name}: the output is not parsed as HTML ({params.get('outputParser')})")
    check = subprocess.run(params["checkCommandLine"], env=env, capture_output=True)
    if check.returncode != 0:
        failures.append(f"{name}: the check command failed: {check.stderr!r}")
    for workbook, expected in workbooks:
        with tempfile.TemporaryDirectory() as work:
            input_file = os.path.join(work, "input")  # the name Tika gives its temporary file
            output_file = os.path.join(work, "output")
            shutil.copyfile(workbook, input_file)
            done = subprocess.run(substitute(params["commandLine"], input_file, output_file),
                                  env=env, capture_output=True, timeout=120)
            if done.returncode != 0:
                failures.append(f"{name}: {workbook}: exit {done.returncode}: {done.stderr!r}")
                continue
            with open(output_file, encoding="utf-8") as f:
                page = f.read()
            if not page.lstrip().lower().startswith("<!doctype html") or expected not in page:
                failures.append(f"{name}: {workbook}: the page lacks {expected!r}")
    return failures


def main():
    wbr, make_sample, samples, adapters = sys.argv[1:5]
    env = dict(os.environ, PATH=os.path.dirname(os.path.abspath(wbr)) + os.pathsep + os.environ["PATH"])
    with tempfile.TemporaryDirectory() as built:
        plain = os.path.join(built, "sample.wb2")
        compound = os.path.join(built, "sample.wb3")
        subprocess.run([make_sample, plain], check=True)
        subprocess.run([make_sample, "--compound", compound], check=True)
        workbooks = [(plain, "Region"), (compound, "Region")]
        if os.path.isdir(samples):
            workbooks += [(os.path.join(samples, n), "<table") for n in sorted(os.listdir(samples))
                          if n.lower().endswith((".wb1", ".wb2", ".wb3"))]
        else:
            print(f"note: {samples} is absent; the built workbooks only")
        failures = run_host("Tika 2/3 (XML)", xml_config(os.path.join(adapters, "tika", "tika-config.xml")),
                            workbooks, env)
        failures += run_host("Tika 4 (JSON)", json_config(os.path.join(adapters, "tika", "tika-config.json")),
                             workbooks, env)
    for failure in failures:
        print("FAIL:", failure)
    print(f"{len(workbooks)} workbooks through both Tika configurations")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
