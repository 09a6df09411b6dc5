// SPDX-License-Identifier: GPL-3.0-or-later
// The lexer: UTF-8 text into names, numbers and signs, with their lines and columns.
#include "program/vfx/lexer.h"

#include <cstdio>

namespace vfx {

namespace {

bool name_start(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool digit(char c) { return c >= '0' && c <= '9'; }
bool name_char(char c) { return name_start(c) || digit(c); }

int hex_value(char c) {
  if (digit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string hex_byte(unsigned char b) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", b);
  return text;
}

class Lexer {
 public:
  explicit Lexer(std::string_view text) : text_(text) {
    if (text_.starts_with("\xEF\xBB\xBF")) i_ = 3;
  }

  std::vector<Token> run() {
    while (i_ < text_.size()) {
      const char c = text_[i_];
      if (c == '\n') {
        if (depth_ == 0 && !tokens_.empty() && tokens_.back().kind != Token::Kind::newline)
          push(Token::Kind::newline, "");
        ++i_;
        ++at_.line;
        at_.column = 1;
      } else if (c == ' ' || c == '\t' || c == '\r') {
        step();
      } else if (c == '#') {
        comment();
      } else if (digit(c)) {
        number();
      } else if (name_start(c)) {
        name();
      } else {
        sign();
      }
    }
    Token end;
    end.at = at_;
    tokens_.push_back(end);
    return std::move(tokens_);
  }

 private:
  [[noreturn]] void fail(const std::string& message) const { throw SyntaxError(at_, message); }

  void step(std::size_t bytes = 1) {
    i_ += bytes;
    ++at_.column;
  }

  void push(Token::Kind kind, std::string text, unsigned long number = 0) {
    tokens_.push_back(Token{kind, std::move(text), number, start_});
  }

  // The length in bytes of the UTF-8 character at i_, which must be past ASCII.
  std::size_t utf8_length() const {
    const auto b = [this](std::size_t k) {
      return i_ + k < text_.size() ? static_cast<unsigned char>(text_[i_ + k]) : 0u;
    };
    const unsigned lead = b(0);
    const auto follows = [&](std::size_t k) { return (b(k) & 0xC0) == 0x80; };
    if (lead >= 0xC2 && lead <= 0xDF && follows(1)) return 2;
    if (lead >= 0xE0 && lead <= 0xEF && follows(1) && follows(2)) {
      if (lead == 0xE0 && b(1) < 0xA0) return 0;   // overlong
      if (lead == 0xED && b(1) >= 0xA0) return 0;  // a surrogate
      return 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4 && follows(1) && follows(2) && follows(3)) {
      if (lead == 0xF0 && b(1) < 0x90) return 0;   // overlong
      if (lead == 0xF4 && b(1) >= 0x90) return 0;  // past U+10FFFF
      return 4;
    }
    return 0;
  }

  void comment() {
    while (i_ < text_.size() && text_[i_] != '\n') {
      const auto c = static_cast<unsigned char>(text_[i_]);
      if (c >= 0x80) {
        const std::size_t length = utf8_length();
        if (length == 0) fail("the file is not UTF-8 text (byte " + hex_byte(c) + ")");
        step(length);
      } else if ((c < 0x20 && c != '\t' && c != '\r') || c == 0x7F) {
        fail("a control character (" + hex_byte(c) + ") is not text");
      } else {
        step();
      }
    }
  }

  void number() {
    start_ = at_;
    const std::size_t first = i_;
    unsigned long value = 0;
    bool too_large = false;
    const bool hex =
        text_[i_] == '0' && i_ + 1 < text_.size() && (text_[i_ + 1] == 'x' || text_[i_ + 1] == 'X');
    if (hex) {
      step(), step();
      if (i_ >= text_.size() || hex_value(text_[i_]) < 0) fail("0x needs hexadecimal digits after it");
      for (; i_ < text_.size() && hex_value(text_[i_]) >= 0; step()) {
        value = value * 16 + static_cast<unsigned long>(hex_value(text_[i_]));
        too_large |= value > 0xFFFF;
        if (too_large) value = 0x10000;
      }
    } else {
      for (; i_ < text_.size() && digit(text_[i_]); step()) {
        value = value * 10 + static_cast<unsigned long>(text_[i_] - '0');
        too_large |= value > 0xFFFF;
        if (too_large) value = 0x10000;
      }
    }
    if (i_ < text_.size() && name_char(text_[i_])) {
      at_ = start_;
      fail("a number runs into the letters after it");
    }
    if (too_large) {
      at_ = start_;
      fail("a number above 65535 does not fit 16 bits");
    }
    push(Token::Kind::number, std::string(text_.substr(first, i_ - first)), value);
  }

  void name() {
    start_ = at_;
    const std::size_t first = i_;
    while (i_ < text_.size() && name_char(text_[i_])) step();
    if (i_ - first > kMaxNameLength) {
      at_ = start_;
      fail("a name is at most " + std::to_string(kMaxNameLength) + " characters long");
    }
    push(Token::Kind::name, std::string(text_.substr(first, i_ - first)));
  }

  void sign() {
    start_ = at_;
    const auto c = static_cast<unsigned char>(text_[i_]);
    const char next = i_ + 1 < text_.size() ? text_[i_ + 1] : '\0';
    if ((c == '=' || c == '!' || c == '<' || c == '>') && next == '=') {
      push(Token::Kind::sign, std::string(text_.substr(i_, 2)));
      step(), step();
      return;
    }
    static constexpr std::string_view kSigns = "=<>+-*/%(){},;";
    if (kSigns.find(static_cast<char>(c)) != std::string_view::npos) {
      if (c == '(') ++depth_;
      if (c == ')' && depth_ > 0) --depth_;
      push(Token::Kind::sign, std::string(1, static_cast<char>(c)));
      step();
      return;
    }
    if (c >= 0x80) {
      if (utf8_length() == 0) fail("the file is not UTF-8 text (byte " + hex_byte(c) + ")");
      fail("a character past ASCII goes only in a comment");
    }
    if (c < 0x20 || c == 0x7F) fail("a control character (" + hex_byte(c) + ") is not text");
    fail(std::string("`") + static_cast<char>(c) + "` is not a sign of the language");
  }

  std::string_view text_;
  std::size_t i_ = 0;
  Position at_;
  Position start_;
  int depth_ = 0;
  std::vector<Token> tokens_;
};

}  // namespace

std::vector<Token> tokenize(std::string_view text) { return Lexer(text).run(); }

std::string described(const Token& token) {
  switch (token.kind) {
    case Token::Kind::name:
    case Token::Kind::sign:
      return "`" + token.text + "`";
    case Token::Kind::number:
      return "the number " + std::to_string(token.number);
    case Token::Kind::newline:
      return "the end of the line";
    case Token::Kind::end:
      break;
  }
  return "the end of the file";
}

}  // namespace vfx
