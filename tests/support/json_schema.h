#pragma once

// The command line's JSON, checked against docs/linedrift-cli.schema.json by a real validator
// (Python's jsonschema, tests/support/validate_json.py) before a test reads it.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

// The validator's findings on each of `texts`, one validator run for all: for each, empty when
// it matches the schema, else where and why it does not.
inline std::vector<std::string> Schema_Findings(const std::vector<std::string>& texts)
{
    std::string folder = std::filesystem::temp_directory_path() / "linedrift-json-XXXXXX";
    if (mkdtemp(folder.data()) == nullptr) {
        return std::vector<std::string>(texts.size(), "cannot make a temporary folder");
    }
    std::string command = "python3 '" LINEDRIFT_JSON_VALIDATOR "' '" LINEDRIFT_JSON_SCHEMA "'";
    for (size_t i = 0; i < texts.size(); ++i) {
        const std::string path = folder + "/" + std::to_string(i) + ".json";
        std::ofstream(path) << texts[i];
        command += " '" + path + "'";
    }
    const std::string verdicts_path = folder + "/verdicts";
    command += " > '" + verdicts_path + "' 2>&1";
    (void)std::system(command.c_str());
    std::ifstream verdicts_file(verdicts_path);
    std::vector<std::string> findings;
    std::string line;
    while (findings.size() < texts.size() && std::getline(verdicts_file, line)) {
        const nlohmann::json verdict = nlohmann::json::parse(line, nullptr, false);
        if (!verdict.is_array()) {
            findings.push_back("the validator says: " + line);
            continue;
        }
        std::string joined;
        for (const nlohmann::json& finding : verdict) {
            joined += finding.get<std::string>() + "\n";
        }
        findings.push_back(joined);
    }
    findings.resize(texts.size(), "the validator gave no verdict: " + command);
    std::filesystem::remove_all(folder);
    return findings;
}

// `text` parsed, after a test failure if it does not match the schema.
inline nlohmann::json Parse_Valid_Json(const std::string& text)
{
    EXPECT_EQ(Schema_Findings({text})[0], "")
        << "the JSON does not match docs/linedrift-cli.schema.json";
    return nlohmann::json::parse(text);
}
