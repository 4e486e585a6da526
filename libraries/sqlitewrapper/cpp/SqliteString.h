#pragma once

namespace sqlite {

// Copies text into memory from SQLite's allocator; null for a null or empty
// text (and when SQLite cannot allocate). Free the result with sqlite3_free.
char* DupString(const char* text) noexcept;

// Owns one text allocated by SQLite's allocator; no text reads as empty.
class String {
public:
    String() noexcept = default;
    explicit String(const char* text) noexcept : text_(DupString(text)) {}
    String(const String& other) noexcept : text_(DupString(other.text_)) {}
    String(String&& other) noexcept : text_(other.text_) { other.text_ = nullptr; }
    String& operator=(const String& other) noexcept;
    String& operator=(String&& other) noexcept;
    ~String();

    // Takes ownership of text that SQLite allocated (sqlite3_mprintf, errmsg of exec).
    static String Adopt(char* owned) noexcept;

    const char* Text() const noexcept { return text_ ? text_ : ""; }
    bool IsEmpty() const noexcept { return text_ == nullptr || *text_ == 0; }

private:
    char* text_ = nullptr;
};

} // namespace sqlite
