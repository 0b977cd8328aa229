/*
 * Implements the type-checked document access, path conversion and the move that keeps an
 * unreadable file aside. Touch and Find read: Touch adds missing members as null, and Find adds
 * nothing. Slot writes, first replacing a parent of the wrong type. The number readers turn every
 * JSON type into a number instead of letting jsoncpp throw.
 */
#include "device_io/ProfileValue.h"

#include <cerrno>
#include <cmath>
#include <string>
#include <system_error>

#include <unistd.h>

#include "device_io/JsonFileHelper.h"

namespace profile_value {

Json::Value* Touch(Json::Value* parent, const char* key)
{
    if (!parent || !parent->isObject())
        return nullptr;
    // jsoncpp's operator[] adds the key as null when it is missing.
    return &(*parent)[key];
}

Json::Value* Touch(Json::Value* parent, int index)
{
    if (!parent || !parent->isArray() || index < 0 || index > kMaxIndex)
        return nullptr;
    // On an array, operator[] grows it with nulls up to index + 1, so the kMaxIndex bound keeps
    // one index from growing a document into a huge array.
    return &(*parent)[static_cast<Json::ArrayIndex>(index)];
}

const Json::Value* Find(const Json::Value* parent, const char* key)
{
    if (!parent || !parent->isObject())
        return nullptr;
    return parent->find(key, key + std::char_traits<char>::length(key));
}

const Json::Value* Find(const Json::Value* parent, int index)
{
    if (!parent || !parent->isArray() || index < 0 ||
        static_cast<Json::ArrayIndex>(index) >= parent->size())
        return nullptr;
    return &(*parent)[static_cast<Json::ArrayIndex>(index)];
}

Json::Value& Slot(Json::Value& parent, const char* key)
{
    // Any earlier value of another type, such as a number, is discarded.
    if (!parent.isObject())
        parent = Json::Value(Json::objectValue);
    return parent[key];
}

Json::Value* Slot(Json::Value& parent, int index)
{
    if (index < 0 || index > kMaxIndex)
        return nullptr;
    if (!parent.isArray())
        parent = Json::Value(Json::arrayValue);
    return &parent[static_cast<Json::ArrayIndex>(index)];
}

std::int64_t Number(const Json::Value* v)
{
    if (!v)
        return 0;
    switch (v->type()) {
    case Json::intValue:
        return v->asLargestInt();
    case Json::uintValue:
        return static_cast<std::int64_t>(v->asLargestUInt());
    case Json::booleanValue:
        return v->asBool() ? 1 : 0;
    case Json::realValue: {
        const double d = v->asDouble();
        // Casting a double outside the int64 range is undefined, hence the bound: 3.9 gives 3,
        // -2.5 gives -2, and 1e19 or NaN give 0.
        if (std::isfinite(d) && d > -9.2e18 && d < 9.2e18)
            return static_cast<std::int64_t>(d);
        return 0;
    }
    default:
        return 0;
    }
}

std::uint8_t Flag(const Json::Value* v)
{
    if (!v)
        return 0;
    if (v->isBool())
        return v->asBool() ? 1 : 0;
    // Checked before Number, which would truncate 0.5 to 0; here 0.5 gives 1.
    if (v->isDouble() && !v->isIntegral())
        return v->asDouble() != 0.0 ? 1 : 0;
    return Number(v) != 0 ? 1 : 0;
}

std::string Text(const Json::Value* v)
{
    if (!v || !v->isString())
        return {};
    return v->asString();
}

int Size(const Json::Value* v)
{
    if (!v || !v->isArray())
        return 0;
    return static_cast<int>(v->size());
}

std::filesystem::path ToFsPath(const CDuiString& path)
{
    std::string text = WideToUtf8(path.GetData());
    for (char& c : text) {
        // POSIX paths take a backslash as an ordinary character, so each one is turned into a
        // separator.
        if (c == '\\')
            c = '/';
    }
    return std::filesystem::path(text);
}

CDuiString FromFsPath(const std::filesystem::path& path)
{
    return Utf8ToDuiString(path.string());
}

bool KeepAside(const std::filesystem::path& file, std::filesystem::path& keptAs)
{
    // At most 999 names are tried; when all are taken the file stays where it is.
    for (int n = 1; n <= 999; ++n) {
        std::filesystem::path candidate = file;
        candidate += ".unreadable-" + std::to_string(n);
        // link() refuses an existing target, so two savers cannot clobber each other's copy.
        if (::link(file.c_str(), candidate.c_str()) == 0) {
            ::unlink(file.c_str());
            keptAs = candidate;
            return true;
        }
        if (errno == EEXIST)
            continue;
        // File systems without hard links: a checked rename.
        std::error_code ec;
        // rename would replace an existing target, so a name already in use is skipped first.
        if (std::filesystem::exists(candidate, ec))
            continue;
        std::filesystem::rename(file, candidate, ec);
        if (ec)
            return false;
        keptAs = candidate;
        return true;
    }
    return false;
}

}  // namespace profile_value
