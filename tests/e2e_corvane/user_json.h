// A JSON file of the program's as the tests read it while the program runs: null while the file
// is missing, empty or not (yet) JSON, never an exception.
#pragma once

#include <memory>
#include <string>

#include <json/json.h>

inline Json::Value ParseUserJson(const std::string& text)
{
    Json::Value doc;
    const std::unique_ptr<Json::CharReader> reader(Json::CharReaderBuilder().newCharReader());
    std::string errors;
    if (text.empty() || !reader->parse(text.data(), text.data() + text.size(), &doc, &errors)) return Json::Value();
    return doc;
}
