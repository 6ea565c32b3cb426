/*
 * Compares the user's balance with the shown one each frame and, when it has grown, launches coin
 * copies towards the pill while the number counts up. Launch sets the flight's state and creates
 * the coins, OnUpdate drives the count by elapsed time, and Land fixes the final number and
 * bounces the pill. The coins move by their own tweens, so the count does not depend on them.
 */
#include "ui/CoinFlight.h"

#include <algorithm>
#include <cmath>

#include "net/UserData.h"
#include "platform/engine/Time.h"
#include "platform/engine/Transform.h"
#include "platform/engine/World.h"
#include "platform/tween/Tween.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/UIRect.h"
#include "puzzle/AudioManager.h"
#include "ui/MainPanel.h"

namespace Torvik {

void CoinFlight::OnStart() {
    // Starting level with the balance keeps the amount already owned from flying in.
    shown = target = UserData::balance.Value();
}

// The coins are children of the root canvas, not of the pill, so they are destroyed here; Land
// only drops its refs to them. Landing early leaves the number at the target instead of partway.
void CoinFlight::OnDeactivate() {
    for (auto& c : inFlight) {
        if (c) {
            Engine::World::Destroy(c.Get());
        }
    }
    inFlight.clear();
    if (flying) {
        Land();
    }
}

void CoinFlight::Launch(float to) {
    from = shown;
    target = to;
    elapsed = 0;
    // The flight counts as started before the checks below, so without a coin image or canvas the
    // number still counts up and the pill still bounces.
    flying = true;
    Engine::Image* image = coin.Get();
    Engine::Canvas* canvas = image ? Engine::Canvas::RootOf(image->sceneObject()) : nullptr;
    auto* coinRect = image ? image->GetComponent<Engine::UIRect>() : nullptr;
    if (!canvas || !coinRect) {
        return;
    }
    const Engine::RectF end = coinRect->CanvasRect();
    const Engine::Vec2 size = canvas->ReferenceSize();
    for (int i = 0; i < coins; ++i) {
        Engine::SceneObject* c = Engine::SceneObject::Create("FlyingCoin", &canvas->transform());
        auto* rect = c->AddComponent<Engine::UIRect>();
        rect->anchorMin = rect->anchorMax = {0, 1};  // placed in canvas units from the top left
        rect->sizeDelta = {end.w, end.h};
        auto* img = c->AddComponent<Engine::Image>();
        img->color = image->color;
        img->spritePath = image->spritePath;
        img->shape = image->shape;
        img->cornerRadius = image->cornerRadius;
        img->outlineColor = image->outlineColor;
        img->outlineWidth = image->outlineWidth;
        img->gradient = image->gradient;
        img->gradientColor = image->gradientColor;
        img->raycastTarget = false;
        // Out of a loose ring round the middle, each on its own curve into the pill.
        const float a = 6.2831853f * float(i) / float(std::max(coins, 1));
        const Engine::Vec2 start{size.x * 0.5f + 140 * std::cos(a),
                                 size.y * 0.45f + 90 * std::sin(a)};
        const Engine::Vec2 stop = end.Center();
        // Points are measured downwards from the top, while anchored positions grow upwards, hence
        // the minus.
        rect->anchoredPosition = {start.x, -start.y};
        Engine::Ref<Engine::UIRect> r = rect;
        const float bend = (i % 2 ? 1.0f : -1.0f) * 160;
        Engine::Tween::Float(&c->transform(), 0, 1, seconds,
                             [r, start, stop, bend](float t) {
                                 if (Engine::UIRect* rr = r.Get()) {
                                     const Engine::Vec2 p = start + (stop - start) * t;
                                     // The sideways swing 4t(1 - t) is 0 at both ends and 1 at t =
                                     // 0.5, so a coin is 160 units off the straight line halfway
                                     // and still ends on the pill. Odd and even coins swing to
                                     // opposite sides.
                                     rr->anchoredPosition = {p.x + bend * 4 * t * (1 - t), -p.y};
                                     const float s = 1.25f - 0.35f * t;
                                     rr->transform().SetLocalScale({s, s, 1});
                                 }
                             })
            .SetEase(Engine::Ease::InOutQuad)
            .SetDelay(stagger * float(i))
            .OnComplete([ref = Engine::Ref<Engine::SceneObject>(c)] {
                // OnDeactivate or a drop in the balance may have destroyed the coin already.
                if (ref) {
                    Engine::World::Destroy(ref.Get());
                }
            });
        inFlight.push_back(c);
    }
}

void CoinFlight::Land() {
    flying = false;
    shown = target;
    if (balanceText) {
        balanceText->text = MainPanel::FormatBalance(shown);
    }
    inFlight.clear();
    Engine::Ref<Engine::Transform> pill = &transform();
    // A tween still running on the pill would overwrite the scale set next.
    Engine::Tween::Kill(pill);
    pill->SetLocalScale({1.18f, 1.18f, 1});
    Engine::Tween::Scale(pill, {1, 1, 1}, 0.3f).SetEase(Engine::Ease::OutBack);
    AudioManager::Instance()->PlaySound(Audio::AddCoin);
}

void CoinFlight::OnUpdate() {
    const float now = UserData::balance.Value();
    if (flying && now < target - 1e-4f) {  // spent mid-flight: the pill shows the truth at once
        for (auto& c : inFlight) {
            if (c) {
                Engine::World::Destroy(c.Get());
            }
        }
        inFlight.clear();
        flying = false;
        shown = target = now;
        if (balanceText) {
            balanceText->text = MainPanel::FormatBalance(shown);
        }
        return;
    }
    if (!flying) {
        if (now > shown + 1e-4f) {
            Launch(now);
        } else if (now < shown) {
            shown = target = now;
        }
        if (!flying) {
            return;
        }
    }
    // Money earned mid-flight raises the goal of the running count without launching more coins.
    target = std::max(target, now);
    elapsed += Engine::Time::unscaledDeltaTime();
    // With the default fields this is 0.75 + 0.06 * 7 = 1.17 seconds. The count starts at 0.45, is
    // halfway at 0.81 and reaches the target at 1.17.
    const float total = seconds + stagger * float(std::max(coins - 1, 0));
    // The number counts up while the coins land.
    const float landed =
        std::clamp((elapsed - seconds * 0.6f) / (total - seconds * 0.6f), 0.0f, 1.0f);
    if (balanceText) {
        const float value = from + (target - from) * landed;
        // Rounded to hundredths, so the running number never shows finer fractions.
        balanceText->text = MainPanel::FormatBalance(std::round(value * 100) / 100);
    }
    if (elapsed >= total) {
        Land();
    }
}

}  // namespace Torvik
