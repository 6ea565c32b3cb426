/*
 * Covers text from markup to pixels, and typing into an input field. The first tests parse rich
 * text alone; the next draw into a headless device, because links are located by where their
 * glyphs are laid out, and one reads the pixels back. LinkRects answers in canvas units and LinkAt
 * takes a screen point, so Screen stands between them. The input field tests need no device: they
 * give focus to a field, feed text, composition and keys to UISystem, and compare the stored text
 * with what the label shows.
 */
#include <gtest/gtest.h>

#include "UIFixture.h"
#include "platform/render/RenderDevice.h"
#include "platform/render/Renderer2D.h"
#include "platform/ui/InputField.h"
#include "platform/ui/RichText.h"
#include "platform/ui/Text.h"
#include "support/HeadlessDevice.h"

namespace Engine::Testing {
namespace {

// begin and end are positions in the plain text, counted in bytes, with end one past the last. In
// UTF-8 the eight leading characters take 24 bytes, so the first link is 24..42, and after the
// three bytes of the joining character the second is 45..69. Offsets into the markup would cut out
// the wrong piece.
TEST(RichTextTest, LinksAreCutOutOfTheShownText) {
    const RichText r = RichText::Parse(
        "进入游戏即已同意<link=\"https://a.example/p\">《隐私条款》</link>和"
        "<link=\"https://a.example/u\">《用户隐私协议》</link>");
    EXPECT_EQ(r.plain, "进入游戏即已同意《隐私条款》和《用户隐私协议》");
    ASSERT_EQ(r.links.size(), 2u);
    EXPECT_EQ(r.links[0].id, "https://a.example/p");
    EXPECT_EQ(r.plain.substr(r.links[0].begin, r.links[0].end - r.links[0].begin), "《隐私条款》");
    EXPECT_EQ(r.links[1].id, "https://a.example/u");
    EXPECT_EQ(r.plain.substr(r.links[1].begin, r.links[1].end - r.links[1].begin),
              "《用户隐私协议》");
}

// Markup that can't be read as a tag stays in the text as written, so nothing the user should see
// is lost. That holds for tags of other kinds, a closing tag without an opening one, a quote left
// open and a colour that isn't a number, whose closing tag stays too. A link that isn't closed
// runs to the end of the text.
TEST(RichTextTest, OddMarkupIsReadLeniently) {
    struct Case {
        const char* markup;
        const char* plain;
        std::vector<std::string> ids;
    } cases[] = {
        {"<link=abc>go</link>", "go", {"abc"}},
        {"a < b and c > d", "a < b and c > d", {}},
        {"<b>bold</b>", "<b>bold</b>", {}},
        {"<link=\"x\">open to the end", "open to the end", {"x"}},
        {"stray </link> close", "stray </link> close", {}},
        {"<link=\"x>broken</link>", "<link=\"x>broken</link>", {}},
        {"<link=\"\"></link>empty", "empty", {}},
        {"<color=#ff0000>red</color> plain", "red plain", {}},
        {"<color=nothex>x</color>", "<color=nothex>x</color>", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.markup);
        const RichText r = RichText::Parse(c.markup);
        EXPECT_EQ(r.plain, c.plain);
        std::vector<std::string> ids;
        for (const auto& l : r.links) {
            ids.push_back(l.id);
        }
        EXPECT_EQ(ids, c.ids);
    }
    // The table compares only text and links, so the colour's range and value are checked here:
    // "red" ends at 3, before the space.
    const RichText red = RichText::Parse("<color=#ff0000>red</color> plain");
    ASSERT_EQ(red.colors.size(), 1u);
    EXPECT_EQ(red.colors[0].end, 3u);
    EXPECT_EQ(red.colors[0].color, Color::Rgba8(255, 0, 0));
}

// Joins the UI fixture with a device that needs no window. A test has to call OpenRenderer itself
// before it draws.
class TextAndInputTest : public UIFixture, protected TestSupport::HeadlessDevice {
protected:
    // The same 540 x 960 as the fixture's screen, so one canvas unit is half a pixel here as well.
    void OpenRenderer() { OpenDevice(540, 960); }
    // The UI goes first and the device after it, the reverse of the order in which they were set
    // up.
    void TearDown() override {
        UIFixture::TearDown();
        CloseDevice();
    }
};

TEST_F(TextAndInputTest, LinkAtFindsTheLinkUnderAPointAndNothingElsewhere) {
    OpenRenderer();
    SceneObject* line = Panel("SelfText", {540, 960}, {1000, 300});
    auto* text = line->AddComponent<Text>();
    text->fontSize = 44;
    text->alignment = TextAnchor::MiddleCenter;
    text->text =
        "进入游戏即已同意<link=\"https://a.example/p\">《隐私条款》</link>和"
        "<link=\"https://a.example/u\">《用户隐私协议》</link>";
    renderer->BeginFrame(Color::Black());
    UISystem::Get().Draw(*renderer);
    renderer->EndFrame();

    // One list per link, with a rectangle for each line the link touches. The 23 characters at
    // about 44 units need some 1012, slightly more than the 1000 of the box, so a title may be
    // split over two lines.
    const auto rects = text->LinkRects();
    ASSERT_EQ(rects.size(), 2u);
    const char* ids[] = {"https://a.example/p", "https://a.example/u"};
    for (size_t i = 0; i < 2; ++i) {
        ASSERT_FALSE(rects[i].empty());
        float width = 0;
        for (const RectF& r : rects[i]) {
            width += r.w;
            EXPECT_EQ(text->LinkAt(Screen(r.Center())), std::optional<std::string>(ids[i]));
        }
        // The first title has six full-width characters, about 264 units, and the second has
        // eight. More than five glyphs in total shows that the rectangles cover the title and not
        // just a part of it.
        EXPECT_GT(width, 44 * 5) << "the title's glyphs, on one line or two";
    }
    // The first link follows the plain words; their middle is no link.
    const RectF first = rects[0].front();
    // 100 units to the left is a little over two glyphs into the eight plain characters before the
    // link. The point after it lies far above the text box.
    EXPECT_EQ(text->LinkAt(Screen({first.x - 100, first.Center().y})), std::nullopt);
    EXPECT_EQ(text->LinkAt(Screen({540, 100})), std::nullopt);

    // A tap on the link reaches a click handler on the text's object with the screen point.
    struct LinkClick : public Component, public IPointerClickHandler {
        std::optional<std::string> opened;
        void OnPointerClick(const PointerEventData& e) override {
            opened = GetComponent<Text>()->LinkAt(e.position);
        }
    };
    auto* handler = line->AddComponent<LinkClick>();
    TapAt(rects[1].front().Center());
    EXPECT_EQ(handler->opened, std::optional<std::string>(ids[1]));
}

// The plain text is the same before and after, so a layout kept by plain text alone would still be
// the one without links.
TEST_F(TextAndInputTest, NewMarkupOverTheSamePlainTextIsLaidOutAgain) {
    OpenRenderer();
    SceneObject* line = Panel("SelfText", {540, 960}, {1000, 300});
    auto* text = line->AddComponent<Text>();
    text->fontSize = 44;
    text->text = "进入游戏即已同意《隐私条款》和《用户隐私协议》";  // the line before its links
    auto draw = [&] {
        renderer->BeginFrame(Color::Black());
        UISystem::Get().Draw(*renderer);
        renderer->EndFrame();
    };
    // Lays out the first version, so that there is an earlier layout that could wrongly be used
    // again.
    draw();
    text->text =
        "进入游戏即已同意<link=\"p\">《隐私条款》</link>和<link=\"u\">《用户隐私协议》</link>";
    // Asked without another draw: the change of markup has to be noticed by this call.
    const auto rects = text->LinkRects();
    ASSERT_EQ(rects.size(), 2u);
    EXPECT_FALSE(rects[0].empty());
    EXPECT_FALSE(rects[1].empty());
}

TEST_F(TextAndInputTest, AnOverlongLineWithEllipsisStaysInsideItsBox) {
    OpenRenderer();
    SceneObject* o = Panel("Nickname", {540, 960}, {300, 80});
    auto* text = o->AddComponent<Text>();
    text->fontSize = 54;
    text->wrap = false;
    // With rich text off, the tags are ordinary characters and make the line longer still. The ten
    // characters before them alone take about 540 units in a box of 300.
    text->richText = false;
    text->color = Color::White();
    text->text = "一个非常非常长的昵称<b>不是标记</b>";
    const RectF box = o->GetComponent<UIRect>()->CanvasRect();
    // The run without ellipsis must light pixels beside the box. It proves that the text really is
    // too long and that the count would notice, so that the zero in the second run means
    // something.
    for (const bool ellipsis : {false, true}) {
        SCOPED_TRACE(ellipsis);
        text->ellipsis = ellipsis;
        renderer->BeginFrame(Color::Black());
        UISystem::Get().Draw(*renderer);
        renderer->EndFrame();
        PixelImage image;
        ASSERT_TRUE(device->ReadPixels(image));
        // Pixels are read from the device, so the box is converted with the device's own matrix.
        const Vec2 lo = device->CanvasToPixels().Apply(box.Min());
        const Vec2 hi = device->CanvasToPixels().Apply(box.Max());
        int inside = 0, outside = 0;
        // Only the rows of the box are scanned, but over the full width of the image, because an
        // unwrapped line runs out at the sides.
        for (int y = int(lo.y); y < int(hi.y); ++y) {
            for (int x = 0; x < image.width; ++x) {
                // White text on black makes the red channel enough to tell a glyph from the
                // background. One pixel on either side of the box still counts as inside, for soft
                // glyph edges.
                const bool lit = image.At(x, y).r > 128;
                (x >= int(lo.x) - 1 && x <= int(hi.x) + 1 ? inside : outside) += lit ? 1 : 0;
            }
        }
        EXPECT_GT(inside, 100);
        EXPECT_EQ(outside == 0, ellipsis) << outside << " lit pixels beside the box";
    }
}

// About ten glyphs of 40 fit in 400 units. Three plain characters come first and the title has
// fifteen, so it must break, and each of its pieces has to lead to the same link.
TEST_F(TextAndInputTest, WrappedLinkIsFoundOnEachOfItsLines) {
    OpenRenderer();
    SceneObject* o = Panel("Narrow", {540, 960}, {400, 400});
    auto* text = o->AddComponent<Text>();
    text->fontSize = 40;
    text->text = "看这里<link=\"long\">一个很长很长很长很长的链接标题</link>完";
    renderer->BeginFrame(Color::Black());
    UISystem::Get().Draw(*renderer);
    renderer->EndFrame();
    const auto rects = text->LinkRects();
    ASSERT_EQ(rects.size(), 1u);
    ASSERT_GE(rects[0].size(), 2u);
    for (const RectF& r : rects[0]) {
        EXPECT_EQ(text->LinkAt(Screen(r.Center())), std::optional<std::string>("long"));
    }
}

// Builds a field from an image that takes the taps, a label for the typed text and a placeholder.
// Both texts lie over the image and are therefore no raycast targets, or a tap would hit them
// instead of the field. The text input handler records whether the on-screen input is wanted.
class InputFieldTest : public UIFixture {
protected:
    void SetUp() override {
        UIFixture::SetUp();
        SceneObject* o = Panel("Password", {540, 800}, {600, 100});
        o->AddComponent<Image>();
        SceneObject* label = Panel("Text", {300, 50}, {580, 90}, &o->transform());
        shown = label->AddComponent<Text>();
        shown->raycastTarget = false;
        SceneObject* hint = Panel("Placeholder", {300, 50}, {580, 90}, &o->transform());
        placeholder = hint->AddComponent<Text>();
        placeholder->text = "请输入密码";
        placeholder->raycastTarget = false;
        field = o->AddComponent<InputField>();
        field->textComponent = shown;
        field->placeholder = placeholder;
        UISystem::Get().SetTextInputHandler([this](bool on, RectF) { imeOn = on; });
    }
    InputField* field = nullptr;
    Text* shown = nullptr;
    Text* placeholder = nullptr;
    bool imeOn = false;
};

TEST_F(InputFieldTest, PasswordIsMaskedWhileItsTextStaysAsTyped) {
    field->contentType = InputContentType::Password;
    TapAt({540, 800});
    ASSERT_TRUE(field->isFocused());
    EXPECT_TRUE(imeOn);
    UISystem::Get().OnTextInput("ab");
    UISystem::Get().OnTextEditing("zhong");  // the IME's composition, masked as well
    World::Get().Frame(1.0 / 60);
    // Two typed characters and five of the composition give seven stars, and the bar is the caret
    // of the focused field.
    EXPECT_EQ(shown->text, "*******|");
    UISystem::Get().OnTextInput("中");
    World::Get().Frame(1.0 / 60);
    // The composition was only shown, not stored: the committed character takes its place. The
    // mask counts characters, so the three bytes of the last one make a single star.
    EXPECT_EQ(field->text(), "ab中");
    EXPECT_EQ(field->DisplayText(), "***");
    EXPECT_EQ(shown->text, "***|");
    EXPECT_FALSE(placeholder->enabled());

    UISystem::Get().OnKey(UIKey::Backspace);  // removes the whole last character
    EXPECT_EQ(field->text(), "ab");
    std::vector<std::string> ended;
    field->onEndEdit.AddListener([&](std::string v) { ended.push_back(v); });
    // Enter ends the editing: the listener gets the final text once, input is switched off, and
    // the label loses its caret without another frame.
    UISystem::Get().OnKey(UIKey::Enter);
    EXPECT_FALSE(field->isFocused());
    EXPECT_FALSE(imeOn);
    EXPECT_EQ(ended, std::vector<std::string>{"ab"});
    EXPECT_EQ(shown->text, "**");
    UISystem::Get().OnTextInput("x");  // no field has focus: goes nowhere
    EXPECT_EQ(field->text(), "ab");
}

// A limit of 0 means no limit, and other limits count characters, not bytes: four of the six
// Chinese ones stay. A line break is dropped from a standard field. A minus is kept only at the
// start, so "-12a3-" becomes "-123", and a second decimal point is dropped, so "1.5.2" becomes
// "1.52".
TEST_F(InputFieldTest, ContentTypeAndLimitFilterWhatIsTyped) {
    struct Case {
        InputContentType type;
        int limit;
        const char* typed;
        const char* kept;
    } cases[] = {
        {InputContentType::Standard, 0, "张三 abc\n", "张三 abc"},
        {InputContentType::Standard, 4, "用户名字很长", "用户名字"},
        {InputContentType::IntegerNumber, 0, "-12a3-", "-123"},
        {InputContentType::DecimalNumber, 0, "1.5.2", "1.52"},
        {InputContentType::Alphanumeric, 0, "ab_c 1中", "abc1"},
        {InputContentType::Pin, 4, "12345", "1234"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Emptied before the type and limit change, so that each case filters only its own input.
        // The field is then activated by call, with no tap or frame between.
        field->SetText("");
        field->contentType = c.type;
        field->characterLimit = c.limit;
        field->ActivateInputField();
        UISystem::Get().OnTextInput(c.typed);
        EXPECT_EQ(field->text(), c.kept);
    }
}

// The placeholder disappears as soon as the field has focus, even while it is empty, and comes
// back when focus is lost with nothing typed. The second tap is far below the field, which covers
// y 750..850.
TEST_F(InputFieldTest, ATapElsewhereEndsEditingAndShowsThePlaceholderAgain) {
    TapAt({540, 800});
    ASSERT_TRUE(field->isFocused());
    World::Get().Frame(1.0 / 60);
    EXPECT_FALSE(placeholder->enabled());
    TapAt({540, 1700});
    EXPECT_FALSE(field->isFocused());
    EXPECT_TRUE(placeholder->enabled());
}

}  // namespace
}  // namespace Engine::Testing
