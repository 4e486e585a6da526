/*
 * Copies and frees the text of a String with SQLite's allocator, so that one destructor serves
 * both copies made by DupString and buffers adopted from SQLite.
 */
#include "SqliteString.h"

#include <sqlite3.h>

#include <cstring>
#include <utility>

namespace sqlite {

char* DupString(const char* text) noexcept {
    if (text == nullptr || *text == 0)
        return nullptr;
    const size_t size = std::strlen(text) + 1;
    auto* copy = static_cast<char*>(sqlite3_malloc64(size));
    if (copy != nullptr)
        std::memcpy(copy, text, size);
    return copy;
}

String& String::operator=(const String& other) noexcept {
    if (this != &other) {
        // Null also when the allocation fails; the target then becomes empty instead of keeping
        // its old text.
        char* copy = DupString(other.text_);
        sqlite3_free(text_);
        text_ = copy;
    }
    return *this;
}

String& String::operator=(String&& other) noexcept {
    if (this != &other) {
        sqlite3_free(text_);
        text_ = std::exchange(other.text_, nullptr);
    }
    return *this;
}

String::~String() { sqlite3_free(text_); }

String String::Adopt(char* owned) noexcept {
    String result;
    result.text_ = owned;
    return result;
}

} // namespace sqlite
