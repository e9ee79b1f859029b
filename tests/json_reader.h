/*
 * Parses by recursive descent: ParseJson sets a JsonReader at the start of the text, and Value
 * reads one value there, calling itself for whatever an object or array holds. The helpers share
 * one position, at_, which moves forward past what they accept. Malformed text throws
 * std::runtime_error, while a missing key or text left over after the value is recorded as a test
 * failure and lets the test go on.
 */
#pragma once

// Just enough JSON to read what the program writes (its run summary, its answers file): objects, arrays, strings
// without escapes, numbers, true, false and null.

#include <cctype>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

struct Json {
    // Tells which of the fields below holds the value; the others keep their defaults.
    enum Kind { Null, Bool, Number, String, Array, Object } kind = Null;
    bool boolean = false;
    double number = 0;
    std::string text;
    std::vector<Json> items;                               // an array's
    // A repeated key is kept each time it occurs, and lookup by key returns the first.
    std::vector<std::pair<std::string, Json>> members;    // an object's, in their order

    const Json& operator[](const std::string& key) const {
        for (const auto& [name, value] : members)
            if (name == key) return value;
        // Static, so the returned reference outlives the call; a further key looked up in it adds
        // another failure instead of crashing.
        static const Json missing;
        ADD_FAILURE() << "no key " << key;
        return missing;
    }
    // Unlike a missing key, an index out of range throws std::out_of_range.
    const Json& operator[](std::size_t i) const { return items.at(i); }
    bool Has(const std::string& key) const {
        for (const auto& member : members)
            if (member.first == key) return true;
        return false;
    }
    std::vector<std::string> Keys() const {
        std::vector<std::string> keys;
        for (const auto& member : members) keys.push_back(member.first);
        return keys;
    }
};

class JsonReader {
public:
    explicit JsonReader(const std::string& text) : text_(text) {}

    Json Value() {
        // Starts as Null with boolean false, so the word null needs nothing set below and false
        // needs just its kind.
        Json value;
        Blanks();
        if (Peek() == '{') {
            value.kind = Json::Object;
            ++at_;
            // The empty object is settled first, because the loop insists on a key.
            if (Closes('}')) return value;
            for (;;) {
                Blanks();
                std::string key = Text();
                Blanks();
                Expect(':');
                value.members.emplace_back(std::move(key), Value());
                if (Closes('}')) return value;
                Expect(',');
            }
        }
        if (Peek() == '[') {
            value.kind = Json::Array;
            ++at_;
            if (Closes(']')) return value;
            for (;;) {
                // A comma must be followed by another value: in [1,] the call after the comma
                // meets the bracket, finds no number and throws "not JSON at 3".
                value.items.push_back(Value());
                if (Closes(']')) return value;
                Expect(',');
            }
        }
        if (Peek() == '"') {
            value.kind = Json::String;
            value.text = Text();
        } else if (Word("null")) {
        } else if (Word("true")) {
            value.kind = Json::Bool;
            value.boolean = true;
        } else if (Word("false")) {
            value.kind = Json::Bool;
        } else {
            char* end = nullptr;
            value.kind = Json::Number;
            // strtod finds the number's end itself and also takes forms outside JSON, such as inf
            // or hexadecimal.
            value.number = std::strtod(text_.c_str() + at_, &end);
            if (end == text_.c_str() + at_) throw std::runtime_error("not JSON at " + std::to_string(at_));
            at_ = static_cast<std::size_t>(end - text_.c_str());
        }
        return value;
    }
    bool AtEnd() {
        Blanks();
        return at_ == text_.size();
    }

private:
    // Past the end it gives a null character, which matches none of the marks looked for, so
    // callers need no bounds check.
    char Peek() const { return at_ < text_.size() ? text_[at_] : '\0'; }
    void Blanks() {
        while (at_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[at_]))) ++at_;
    }
    // Skips blanks even when it returns false, so the Expect(',') after it already stands on the
    // next mark.
    bool Closes(char c) {
        Blanks();
        if (Peek() != c) return false;
        ++at_;
        return true;
    }
    // Matches a prefix only: of nullx it takes null and leaves the x for the caller to reject.
    bool Word(const char* word) {
        const std::string w(word);
        if (text_.compare(at_, w.size(), w) != 0) return false;
        at_ += w.size();
        return true;
    }
    void Expect(char c) {
        if (Peek() != c) throw std::runtime_error(std::string("expected ") + c + " at " + std::to_string(at_));
        ++at_;
    }
    std::string Text() {
        Expect('"');
        // The first quote ends the string, even one after a backslash.
        const std::size_t end = text_.find('"', at_);
        if (end == std::string::npos) throw std::runtime_error("an unended string");
        std::string text = text_.substr(at_, end - at_);
        at_ = end + 1;
        return text;
    }
    // A reference, not a copy: the text must outlive the reader.
    const std::string& text_;
    std::size_t at_ = 0;
};

// The whole text as one JSON value; a test failure when anything follows it.
inline Json ParseJson(const std::string& text) {
    JsonReader reader(text);
    Json value = reader.Value();
    EXPECT_TRUE(reader.AtEnd()) << text;
    return value;
}
