// Type-checked access to profile documents. jsoncpp throws when a value is used as the wrong
// type; documents are hand-edited and imported, so every access goes through these helpers:
// a member of the wrong type reads as missing, and a write replaces it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include <json/value.h>

#include "platform/dui/CDuiString.h"

namespace profile_value {

// Largest array index a document may make us create; larger ones read as missing.
inline constexpr int kMaxIndex = 4095;

// Reading with the documents' convention: a missing member or element of an object or array
// is added as null (so it is written as null at the next save). A parent that is null or of
// another type is left alone and the result is null.
Json::Value* Touch(Json::Value* parent, const char* key);
Json::Value* Touch(Json::Value* parent, int index);

// Reading without adding anything.
const Json::Value* Find(const Json::Value* parent, const char* key);
const Json::Value* Find(const Json::Value* parent, int index);

// Writing: a parent that is not an object (or array) becomes an empty one first. An index
// outside [0, kMaxIndex] gives null (the caller writes nothing).
Json::Value& Slot(Json::Value& parent, const char* key);
Json::Value* Slot(Json::Value& parent, int index);

// Numbers: null pointer, null, texts, arrays and objects read as 0; a bool as 0 or 1; a
// real number is truncated when it fits, else 0. Integers keep their low 64 bits.
std::int64_t Number(const Json::Value* v);
inline std::uint8_t Byte(const Json::Value* v) { return static_cast<std::uint8_t>(Number(v)); }
inline std::uint16_t Word(const Json::Value* v) { return static_cast<std::uint16_t>(Number(v)); }
inline std::int32_t Int(const Json::Value* v) { return static_cast<std::int32_t>(Number(v)); }
// 1 for true or any nonzero number, else 0.
std::uint8_t Flag(const Json::Value* v);
// The text of a string, else empty.
std::string Text(const Json::Value* v);
// Elements of an array, else 0.
int Size(const Json::Value* v);
inline bool IsObject(const Json::Value* v) { return v && v->isObject(); }
inline bool IsArray(const Json::Value* v) { return v && v->isArray(); }
inline bool IsPresent(const Json::Value* v) { return v && !v->isNull(); }

// A path as the toolkit holds it (backslashes allowed) as a file system path.
std::filesystem::path ToFsPath(const CDuiString& path);
CDuiString FromFsPath(const std::filesystem::path& path);

// Moves a file that cannot be used out of the way, to "<name>.unreadable-<n>" with the first
// n that is free, never replacing another file. False when it could not be moved.
bool KeepAside(const std::filesystem::path& file, std::filesystem::path& keptAs);

}  // namespace profile_value
