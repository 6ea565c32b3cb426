/*
 * Builds the toast and the sidebar as scene objects under one root canvas, which is made when
 * first needed. The overlay keeps only Ref handles and tests them before use, so an empty handle
 * means "not shown". A toast lives until Tick has used up its time or another replaces it; the
 * sidebar lives until its back button or a caller closes it. Reset drops the handles and destroys
 * nothing.
 */
#include "platform/host/HostOverlay.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/ContentLoader.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/World.h"
#include "platform/log/Log.h"
#include "platform/render/Color.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "platform/ui/UIRect.h"

namespace Engine {

namespace {

constexpr float kToastWidth = 920;
constexpr float kToastPadding = 44;
constexpr float kToastFont = 36;
constexpr float kToastTagFont = 26;
constexpr float kToastBottom = 300;

// Rough width of UTF-8 text in ems: wide (CJK) characters one em, the rest a little over half.
float WidthInEms(const std::string& text) {
    float ems = 0;
    for (size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        // The lead byte alone gives the length of the sequence. Malformed text only makes the
        // estimate worse: i moves on by at least one, so the loop ends.
        const size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        ems += n >= 3 ? 1.0f : 0.56f;
        i += n;
    }
    return ems;
}

// Both labels below anchor from x 0 to 1 and pass a negative width, which takes one padding off
// each side of the box: 920 - 88 = 832, the same inner width that the line count uses.
UIRect* Rect(SceneObject& o, Vec2 anchorMin, Vec2 anchorMax, Vec2 pivot, Vec2 position, Vec2 size) {
    auto* r = o.AddComponent<UIRect>();
    r->anchorMin = anchorMin;
    r->anchorMax = anchorMax;
    r->pivot = pivot;
    r->anchoredPosition = position;
    r->sizeDelta = size;
    return r;
}

}  // namespace

// Runs again in full when the handle is empty, as after Reset, so callers go through here and keep
// no reference of their own.
SceneObject& HostOverlay::Root() {
    if (SceneObject* r = root.Get()) {
        return *r;
    }
    SceneObject* r = SceneObject::Create("SimulatedHost");
    auto* canvas = r->AddComponent<Canvas>();
    canvas->sortingOrder = kSortingOrder;
    World::DontDestroyOnLoad(r);
    root = r;
    return *r;
}

void HostOverlay::ShowToast(const std::string& text, double seconds) {
    if (SceneObject* old = toast.Get()) {
        World::DestroyImmediate(old);
    }
    SceneObject& parent = Root();
    const float inner = kToastWidth - 2 * kToastPadding;
    // Thirty CJK characters are 30 ems, 1080 wide at size 36; over 832 that is 1.3, so two lines
    // and a text height of 93.6. Empty text gives 0 and is raised to one line.
    const int lines = std::max(1, int(std::ceil(WidthInEms(text) * kToastFont / inner)));
    const float textHeight = float(lines) * kToastFont * 1.3f;
    const float height = kToastPadding + kToastTagFont * 1.4f + textHeight + kToastPadding;

    SceneObject* box = SceneObject::Create("Toast", &parent.transform());
    Rect(*box, {0.5f, 0}, {0.5f, 0}, {0.5f, 0}, {0, kToastBottom}, {kToastWidth, height});
    auto* back = box->AddComponent<Image>();
    back->color = ColorHex(0x202228E6, true);
    back->cornerRadius = 36;
    back->raycastTarget = false;  // a toast never takes a tap

    SceneObject* tag = SceneObject::Create("Tag", &box->transform());
    Rect(*tag, {0, 1}, {1, 1}, {0.5f, 1}, {0, -kToastPadding * 0.7f},
         {-2 * kToastPadding, kToastTagFont * 1.4f});
    auto* tagText = tag->AddComponent<Text>();
    tagText->text = "模拟宿主 · 提示";
    tagText->fontSize = kToastTagFont;
    tagText->color = ColorHex(0xFFC46B);
    tagText->alignment = TextAnchor::MiddleCenter;
    tagText->raycastTarget = false;
    tagText->richText = false;

    SceneObject* body = SceneObject::Create("Text", &box->transform());
    Rect(*body, {0, 0}, {1, 0}, {0.5f, 0}, {0, kToastPadding * 0.8f},
         {-2 * kToastPadding, textHeight});
    auto* bodyText = body->AddComponent<Text>();
    bodyText->text = text;
    bodyText->fontSize = kToastFont;
    bodyText->color = Color::White();
    bodyText->alignment = TextAnchor::MiddleCenter;
    bodyText->raycastTarget = false;
    bodyText->richText = false;

    toast = box;
    toastText = bodyText;
    toastLeft = seconds;
}

std::string HostOverlay::ToastText() const {
    const Text* t = toastText.Get();
    // Both handles must be alive, or the answer is empty.
    return t && toast ? t->text : std::string();
}

void HostOverlay::Tick(double realDeltaSeconds) {
    SceneObject* t = toast.Get();
    if (!t) {
        return;
    }
    toastLeft -= realDeltaSeconds;
    if (toastLeft <= 0) {
        World::Destroy(t);
        // Cleared at once, so ToastText is empty from here on, whenever the destroyed object
        // really goes.
        toast.Reset();
        toastText.Reset();
    }
}

Result<> HostOverlay::ShowSidebar(const std::string& productName) {
    // An open screen counts as success and keeps the product name it was opened with.
    if (sidebar) {
        return Result<>::Ok();
    }
    SceneObject* screen = ContentLoader::Instantiate(kSidebarTemplate, &Root().transform());
    if (!screen) {
        return Result<>::Fail(std::string("the sidebar screen \"") + kSidebarTemplate +
                              "\" cannot be made");
    }
    Transform* backT = screen->transform().Find(kSidebarBackPath);
    Button* back = backT ? backT->sceneObject().GetComponent<Button>() : nullptr;
    if (!back) {
        // A screen without a way back would hold the player there.
        World::DestroyImmediate(screen);
        return Result<>::Fail(std::string("the sidebar screen has no button at \"") +
                              kSidebarBackPath + "\"");
    }
    // Unlike the back button, the name label is optional: a template without it still opens.
    if (Transform* nameT = screen->transform().Find(kSidebarProductPath)) {
        if (auto* name = nameT->sceneObject().GetComponent<Text>()) {
            name->text = productName;
        }
    }
    // The listener captures this, so the overlay must stay at its address while the screen exists.
    back->onClick.AddListener(screen, [this] {
        Log::Info("Simulated host: back from the sidebar to the game");
        CloseSidebar();
    });
    // Toasts stay above the screen.
    if (SceneObject* t = toast.Get()) {
        // With a toast at index 0 and the new screen at 1, this moves the toast to 1, the last
        // place.
        t->transform().SetSiblingIndex(Root().transform().childCount() - 1);
    }
    sidebar = screen;
    return Result<>::Ok();
}

bool HostOverlay::SidebarShown() const {
    return static_cast<bool>(sidebar);
}

void HostOverlay::CloseSidebar() {
    if (SceneObject* s = sidebar.Get()) {
        World::Destroy(s);
    }
    // Emptied even before the object is gone, so ShowSidebar can open a new screen straight away.
    sidebar.Reset();
}

void HostOverlay::Reset() {
    root.Reset();
    toast.Reset();
    toastText.Reset();
    sidebar.Reset();
    toastLeft = 0;
}

}  // namespace Engine
