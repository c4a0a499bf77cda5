/*
 * Holds a registry in memory: a map from full key path to that key's named values. An open handle
 * carries only its path and a write flag, so a read or write looks the key up anew instead of
 * pointing into the map. RegOpenKeyExA needs an existing key, RegCreateKeyExA makes a missing one,
 * and both record the handle in a set that later calls check. Nothing here takes a lock or is
 * written to disk.
 */
#include "win/registry.h"

#include <cctype>
#include <cstring>
#include <map>
#include <string>
#include <unordered_set>
#include <vector>

struct HKEY__ {
    std::string path;
    bool writable;
};

namespace {

struct Value {
    DWORD type;
    std::vector<BYTE> bytes;
};
// Key path -> value name -> value; paths and names compare without case.
std::map<std::string, std::map<std::string, Value>>& store() {
    static std::map<std::string, std::map<std::string, Value>> keys;
    return keys;
}
std::unordered_set<HKEY>& openKeys() {
    static std::unordered_set<HKEY> keys;
    return keys;
}

std::string lower(LPCSTR s) {
    std::string out = s ? s : "";
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// The full path of a key below a root or an open key; false for an unknown handle.
bool pathOf(HKEY root, LPCSTR subKey, std::string& path) {
    // The predefined roots are compared by value and not dereferenced, as no HKEY__ stands behind
    // them.
    if (root == HKEY_LOCAL_MACHINE)
        path = "hklm";
    else if (root == HKEY_CURRENT_USER)
        path = "hkcu";
    else if (openKeys().count(root))
        path = root->path;
    else
        return false;
    std::string sub = lower(subKey);
    for (char& c : sub)
        if (c == '/')
            c = '\\';
    // Under HKEY_CURRENT_USER, "Software/Probe" becomes "hkcu\software\probe". A null or empty
    // sub-key names the parent itself.
    if (!sub.empty())
        path += "\\" + sub;
    return true;
}

HKEY open(const std::string& path, REGSAM access) {
    // All bits of KEY_WRITE must be asked for; fewer give a read-only handle.
    HKEY k = new HKEY__{path, (access & KEY_WRITE) == KEY_WRITE};
    openKeys().insert(k);
    return k;
}

}  // namespace

LSTATUS RegOpenKeyExA(HKEY root, LPCSTR subKey, DWORD, REGSAM access, PHKEY result) {
    std::string path;
    if (!result)
        return ERROR_INVALID_HANDLE;
    *result = nullptr;
    if (!pathOf(root, subKey, path))
        return ERROR_INVALID_HANDLE;
    if (!store().count(path))
        return ERROR_FILE_NOT_FOUND;
    *result = open(path, access);
    return ERROR_SUCCESS;
}

LSTATUS RegCreateKeyExA(HKEY root, LPCSTR subKey, DWORD, LPSTR, DWORD, REGSAM access, void*,
                        PHKEY result, DWORD* disposition) {
    std::string path;
    if (!result)
        return ERROR_INVALID_HANDLE;
    *result = nullptr;
    if (!pathOf(root, subKey, path))
        return ERROR_INVALID_HANDLE;
    // Asked first, because the next line creates a missing key.
    const bool existed = store().count(path) > 0;
    store()[path];
    if (disposition)
        *disposition = existed ? 2 : 1;  // REG_OPENED_EXISTING_KEY : REG_CREATED_NEW_KEY
    *result = open(path, access);
    return ERROR_SUCCESS;
}

LSTATUS RegQueryValueExA(HKEY key, LPCSTR name, DWORD*, DWORD* type, BYTE* data, DWORD* size) {
    if (!openKeys().count(key))
        return ERROR_INVALID_HANDLE;
    auto k = store().find(key->path);
    if (k == store().end())
        return ERROR_FILE_NOT_FOUND;
    auto v = k->second.find(lower(name));
    if (v == k->second.end())
        return ERROR_FILE_NOT_FOUND;
    if (type)
        *type = v->second.type;
    // Callers may ask for the size first: null data gives the byte count and success. With 10
    // bytes stored and room for 4, the caller gets 10, ERROR_MORE_DATA and no data.
    const DWORD needed = static_cast<DWORD>(v->second.bytes.size());
    if (!size)
        return data ? ERROR_INVALID_HANDLE : ERROR_SUCCESS;
    if (data && *size < needed) {
        *size = needed;
        return ERROR_MORE_DATA;
    }
    if (data)
        std::memcpy(data, v->second.bytes.data(), needed);
    *size = needed;
    return ERROR_SUCCESS;
}

LSTATUS RegSetValueExA(HKEY key, LPCSTR name, DWORD, DWORD type, const BYTE* data, DWORD size) {
    if (!openKeys().count(key))
        return ERROR_INVALID_HANDLE;
    if (!key->writable)
        return ERROR_ACCESS_DENIED;
    if (!data && size)
        return ERROR_INVALID_HANDLE;
    // The bytes are copied; null data with size 0 stores an empty value.
    Value v{type, data ? std::vector<BYTE>(data, data + size) : std::vector<BYTE>{}};
    store()[key->path][lower(name)] = std::move(v);
    return ERROR_SUCCESS;
}

LSTATUS RegCloseKey(HKEY key) {
    // Erasing from the set first makes a second close return an error instead of deleting twice.
    if (!openKeys().erase(key))
        return ERROR_INVALID_HANDLE;
    delete key;
    return ERROR_SUCCESS;
}

namespace win {
void resetRegistry() {
    // Handles stay open: a read through one then finds no key, while a write creates the key
    // again.
    store().clear();
}
}  // namespace win
