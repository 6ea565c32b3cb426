/*
 * Keeps an input field's text valid and its display up to date. Text from content, code or typing
 * goes through Filter before it is stored in the value. Text still being composed is held apart
 * and only shown. Focus belongs to UISystem, so the field asks for it there and keeps no flag, and
 * Refresh rebuilds the display from the value, the composition and that focus.
 */
#include "platform/ui/InputField.h"

#include <algorithm>
#include <cctype>

#include "platform/ui/UISystem.h"

namespace Engine {
namespace {

// Reads the length from the lead byte: 0xC3 gives 2, 0xE2 gives 3, 0xF0 gives 4. Stray
// continuation bytes give 1, so loops built on it keep advancing.
size_t CharLength(unsigned char c) {
    return c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
}

bool IsDigit(std::string_view ch) {
    return ch.size() == 1 && ch[0] >= '0' && ch[0] <= '9';
}

}  // namespace

size_t Utf8Length(std::string_view s) {
    size_t n = 0;
    for (size_t i = 0; i < s.size(); i += CharLength(static_cast<unsigned char>(s[i]))) {
        ++n;
    }
    return n;
}

void InputField::OnCreate() {
    Selectable::OnCreate();
    if (Text* t = textComponent.Get()) {
        t->richText = false;  // typed text is shown as typed, never read as markup
    }
    // Loading fills the value directly, without SetText, so it is filtered here; listeners are not
    // called.
    value = Filter(value, "");
    Refresh();
}

// Returns only the accepted part of the input; the current text supplies the length, the decimal
// point and whether a sign may still come first. With limit 5 and \"123\" present, \"45678\"
// yields \"45\"; as a decimal after \"1.5\", \"2.7\" yields \"27\".
std::string InputField::Filter(std::string_view in, const std::string& current) const {
    std::string out;
    size_t count = Utf8Length(current);
    bool hasPoint = current.find('.') != std::string::npos;
    for (size_t i = 0; i < in.size();) {
        // A sequence cut off at the end of the input is clamped to the bytes left.
        const size_t len = std::min(CharLength(static_cast<unsigned char>(in[i])), in.size() - i);
        const std::string_view ch = in.substr(i, len);
        i += len;
        if (characterLimit > 0 && count >= static_cast<size_t>(characterLimit)) {
            break;
        }
        const unsigned char c0 = static_cast<unsigned char>(ch[0]);
        if (c0 < 0x20 || c0 == 0x7f) {
            continue;  // one line: no breaks, tabs or control characters
        }
        const bool atStart = current.empty() && out.empty();
        bool ok = true;
        switch (contentType) {
            case InputContentType::IntegerNumber:
                ok = IsDigit(ch) || (ch == "-" && atStart);
                break;
            case InputContentType::DecimalNumber:
                ok = IsDigit(ch) || (ch == "-" && atStart) || (ch == "." && !hasPoint);
                hasPoint = hasPoint || ch == ".";
                break;
            case InputContentType::Alphanumeric:
                ok = ch.size() == 1 && std::isalnum(c0);
                break;
            case InputContentType::Pin:
                ok = IsDigit(ch);
                break;
            case InputContentType::Standard:
            case InputContentType::Password:
                break;
        }
        if (ok) {
            out.append(ch);
            ++count;
        }
    }
    return out;
}

void InputField::SetText(std::string_view text, bool notify) {
    std::string filtered = Filter(text, "");
    if (filtered == value) {
        return;
    }
    value = std::move(filtered);
    Refresh();
    if (notify) {
        onValueChanged.Invoke(value);
    }
}

std::string InputField::DisplayText() const {
    if (contentType == InputContentType::Password || contentType == InputContentType::Pin) {
        // One asterisk per code point, not per byte.
        return std::string(Utf8Length(value), '*');
    }
    return value;
}

bool InputField::isFocused() const {
    return UISystem::Get().FocusedInput() == this;
}

void InputField::ActivateInputField() {
    if (interactable && IsActiveAndEnabled()) {
        UISystem::Get().SetFocus(this);
    }
}

void InputField::DeactivateInputField() {
    if (isFocused()) {
        UISystem::Get().SetFocus(nullptr);
    }
}

// Committed text replaces the composition, so that is cleared first, and the display is refreshed
// even when the filter rejects everything. Listeners run last and see the new value.
void InputField::AppendText(std::string_view utf8) {
    composition.clear();
    const std::string add = Filter(utf8, value);
    if (add.empty()) {
        Refresh();
        return;
    }
    value += add;
    Refresh();
    onValueChanged.Invoke(value);
}

void InputField::Backspace() {
    if (!composition.empty() || value.empty()) {
        return;  // the IME edits its own composition
    }
    // Steps back over continuation bytes (10xxxxxx) to the lead byte, so a whole code point goes:
    // \"a€\" is four bytes, and cut moves from 3 to 1.
    size_t cut = value.size() - 1;
    while (cut > 0 && (static_cast<unsigned char>(value[cut]) & 0xC0) == 0x80) {
        --cut;
    }
    value.erase(cut);
    Refresh();
    onValueChanged.Invoke(value);
}

void InputField::SetComposition(std::string_view utf8) {
    composition.assign(utf8);
    Refresh();
}

void InputField::Submit() {
    DeactivateInputField();
}

void InputField::OnPointerClick(const PointerEventData&) {
    ActivateInputField();
}

// Focus can change in UISystem without a call to this field, so the caret and placeholder are
// brought up to date every update.
void InputField::OnUpdate() {
    Selectable::OnUpdate();
    Refresh();
}

// Gives up focus so that an inactive field does not keep receiving keys.
void InputField::OnDeactivate() {
    Selectable::OnDeactivate();
    DeactivateInputField();
}

void InputField::Refresh() {
    const bool focused = isFocused();
    if (Text* t = textComponent.Get()) {
        std::string shown = DisplayText();
        if (focused) {
            const bool masked =
                contentType == InputContentType::Password || contentType == InputContentType::Pin;
            shown += masked ? std::string(Utf8Length(composition), '*') : composition;
            shown += "|";
        }
        t->text = std::move(shown);
    }
    if (Graphic* p = placeholder.Get()) {
        p->SetEnabled(value.empty() && composition.empty() && !focused);
    }
}

}  // namespace Engine
