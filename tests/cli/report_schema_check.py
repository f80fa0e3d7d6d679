#!/usr/bin/python3
"""Checks every line of an ingest report against its JSON Schema.

Usage: report_schema_check.py SCHEMA REPORT. Exit 0 when every line is
valid, 1 when one is not, 77 when python3-jsonschema is not installed.
"""
import json
import sys

try:
    import jsonschema
except ImportError:
    print("python3-jsonschema is not installed")
    sys.exit(77)


def main():
    with open(sys.argv[1], encoding="utf-8") as f:
        schema = json.load(f)
    validator_class = jsonschema.validators.validator_for(schema)
    validator_class.check_schema(schema)
    validator = validator_class(schema)
    with open(sys.argv[2], encoding="utf-8") as f:
        lines = f.read().splitlines()
    if not lines:
        print("the report is empty")
        return 1
    failed = 0
    for number, line in enumerate(lines, 1):
        for error in validator.iter_errors(json.loads(line)):
            print(f"line {number}: {error.json_path}: {error.message}")
            failed += 1
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
