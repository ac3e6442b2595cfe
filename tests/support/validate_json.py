"""Validates JSON files against a JSON Schema (draft 2020-12) with Python's jsonschema.

Usage: validate_json.py SCHEMA FILE... Prints, for each FILE in order, one line: a JSON list of
its findings (where and why it does not match; empty when it does). Exits 0 when every FILE
matches, else 1.
"""
import json
import sys

import jsonschema


def findings(validator, path):
    with open(path, encoding="utf-8") as file:
        instance = json.load(file)
    found = []
    for error in list(validator.iter_errors(instance))[:5]:
        # Of a oneOf, the alternative that came nearest says most.
        error = jsonschema.exceptions.best_match([error])
        where = "/".join(str(part) for part in error.absolute_path) or "(top)"
        found.append(f"{where}: {error.message[:300]}")
    return found


def main():
    with open(sys.argv[1], encoding="utf-8") as file:
        schema = json.load(file)
    jsonschema.Draft202012Validator.check_schema(schema)
    validator = jsonschema.Draft202012Validator(schema)
    all_match = True
    for path in sys.argv[2:]:
        found = findings(validator, path)
        all_match = all_match and not found
        print(json.dumps(found))
    return 0 if all_match else 1


if __name__ == "__main__":
    sys.exit(main())
