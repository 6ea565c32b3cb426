#pragma once
// A single-line text input. A tap focuses it; the window then feeds typed text (IME included)
// through UISystem::OnTextInput / OnTextEditing and keys through UISystem::OnKey. The field shows
// its text in `textComponent` (masked with '*' for passwords and PINs) followed by a caret while
// focused, and `placeholder` while empty. Enter ends editing; a tap elsewhere or Escape too.
#include <string>
#include <string_view>

#include "platform/ui/Selectable.h"
#include "platform/ui/Text.h"
#include "platform/ui/UIEvent.h"

namespace Engine {

// Values as UI engineers know them; the gaps are kinds this engine does not have.
enum class InputContentType {
    Standard = 0,
    IntegerNumber = 2,
    DecimalNumber = 3,
    Alphanumeric = 4,
    Password = 7,
    Pin = 8,
};

class InputField : public Selectable, public IPointerClickHandler {
public:
    Ref<Text> textComponent;
    Ref<Graphic> placeholder;
    InputContentType contentType = InputContentType::Standard;
    int characterLimit = 0;  // characters (code points); 0 is no limit

    UIEvent<std::string> onValueChanged;
    UIEvent<std::string> onEndEdit;

    const std::string& text() const { return value; }
    // Applies the content type and the limit; listeners run when it changes and `notify`.
    void SetText(std::string_view text, bool notify = true);
    // What the text component shows: the text, masked for passwords.
    std::string DisplayText() const;

    bool isFocused() const;
    void ActivateInputField();
    void DeactivateInputField();

    // Fed by the UI system while focused.
    void AppendText(std::string_view utf8);
    void Backspace();
    void SetComposition(std::string_view utf8);
    void Submit();

    void OnPointerClick(const PointerEventData& event) override;
    void OnCreate() override;
    void OnUpdate() override;
    void OnDeactivate() override;

    template <class F>
    static void DescribeFields(F& f) {
        Selectable::DescribeFields(f);
        f("text", &InputField::value)("textComponent", &InputField::textComponent)(
            "placeholder", &InputField::placeholder)("contentType", &InputField::contentType)(
            "characterLimit", &InputField::characterLimit);
    }

private:
    friend class UISystem;
    void Refresh();
    std::string Filter(std::string_view incoming, const std::string& current) const;
    std::string value;
    std::string composition;  // IME text being composed, not yet part of the value
};

// Code points in a UTF-8 string (malformed bytes count one each).
size_t Utf8Length(std::string_view s);

}  // namespace Engine
