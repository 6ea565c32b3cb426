/*
 * Puts a small numbered badge on each plate that sits on a numbered screw layer, with a different
 * outline per layer so the layers can be told apart without colour. OnUpdate compares the loaded
 * board and a change counter with what was last applied, and calls Apply on a difference. Apply
 * adds missing badges or removes existing ones to match the stored setting. The badge is built
 * from sprites: a paper shape, with a digit made of bars above it.
 */
#include "puzzle/LayerMarks.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/engine/SceneObject.h"
#include "platform/engine/Transform.h"
#include "platform/engine/World.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/settings/ProjectSettings.h"
#include "platform/settings/SettingsStore.h"
#include "puzzle/Plate.h"
#include "puzzle/PlateScrewHole.h"
#include "puzzle/ScrewBoard.h"
#include "puzzle/TK_LevelController.h"
#include "puzzle/TorvikManager.h"

namespace Torvik {
namespace {

constexpr float kBadge = 0.6f;  // across, world units
constexpr float kPi = 3.14159265f;
const Engine::Color kPaper = Engine::Color::Rgba8(255, 255, 255, 240);
const Engine::Color kInk = Engine::Color::Rgba8(30, 34, 44, 255);

// Corners run anticlockwise from straight up, with `turn` in radians added. Four corners of radius
// r give (0, r), (-r, 0), (0, -r) and (r, 0), a diamond.
std::vector<Engine::Vec2> Regular(int corners, float radius, float turn = 0) {
    std::vector<Engine::Vec2> points;
    for (int i = 0; i < corners; ++i) {
        const float a = kPi / 2 + turn + 2 * kPi * float(i) / float(corners);
        points.push_back({radius * std::cos(a), radius * std::sin(a)});
    }
    return points;
}

// Layers 1 to 7 have their own case and 8 takes the default. With `kBadge` at 0.6, `r` is 0.3, and
// the factors on it even out how large the outlines look.
Engine::Shape Glyph(int layer) {
    const float r = kBadge * 0.5f;
    Engine::Shape s;
    s.kind = Engine::ShapeKind::Polygon;
    switch (layer) {
        case 1:
            s.kind = Engine::ShapeKind::Circle;
            s.size = {kBadge, kBadge};
            break;
        case 2:
            s.kind = Engine::ShapeKind::RoundedRect;
            s.size = {kBadge * 0.86f, kBadge * 0.86f};
            s.cornerRadius = 0.03f;
            break;
        case 3:
            s.points = Regular(3, r * 1.2f);
            for (auto& p : s.points) {
                // Around its centroid the triangle spans y from -0.18 to 0.36; lowered by 0.066 it
                // spans -0.246 to 0.294, close to the middle of the badge.
                p.y -= r * 0.22f;
            }
            break;
        case 4:
            s.points = Regular(4, r * 1.05f);
            break;
        case 5:
            s.points = Regular(5, r);
            break;
        case 6:
            // A turn of 30 degrees gives the hexagon a flat top and bottom in place of points.
            s.points = Regular(6, r, kPi / 6);
            break;
        case 7:
            // Ten points 36 degrees apart alternate between radius 0.336 and 0.186, which draws a
            // five-pointed star with one tip up.
            for (int i = 0; i < 10; ++i) {
                const float a = kPi / 2 + kPi * float(i) / 5;
                const float k = i % 2 == 0 ? r * 1.12f : r * 0.62f;
                s.points.push_back({k * std::cos(a), k * std::sin(a)});
            }
            break;
        default: {
            const float a = r, b = r * 0.42f;  // a plus
            // The twelve corners follow the outline in order, with arms 0.3 long and 0.126 to each
            // side of the axis.
            s.points = {{-b, a}, {b, a},   {b, b},   {a, b},   {a, -b}, {b, -b},
                        {b, -a}, {-b, -a}, {-b, -b}, {-a, -b}, {-a, b}, {-b, b}};
            break;
        }
    }
    s.outlineColor = kInk;
    s.outlineWidth = 0.035f;
    return s;
}

// Segments of a seven-segment digit, as (centre, vertical).
struct Segment {
    Engine::Vec2 at;
    bool vertical;
};

std::vector<Segment> DigitSegments(int digit) {
    const float w = 0.05f, h = 0.065f;
    // The letters go clockwise from the top bar `a` to the upper left bar `f`, with `g` in the
    // middle. Bar centres lie 0.05 to the side and in steps of 0.065 in height, so the top and
    // bottom bars are 0.26 apart.
    const Segment a{{0, 2 * h}, false}, b{{w, h}, true}, c{{w, -h}, true}, d{{0, -2 * h}, false},
        e{{-w, -h}, true}, f{{-w, h}, true}, g{{0, 0}, false};
    switch (digit) {
        case 1:  // centred rather than on the right
            return {{{0, h}, true}, {{0, -h}, true}};
        case 2:
            return {a, b, g, e, d};
        case 3:
            return {a, b, g, c, d};
        case 4:
            return {f, g, b, c};
        case 5:
            return {a, f, g, c, d};
        case 6:
            return {a, f, g, e, c, d};
        case 7:
            return {a, b, c};
        // All bars lit, an 8, for any digit without its own case.
        default:
            return {a, b, c, d, e, f, g};
    }
}

Engine::SpriteRenderer* AddSprite(Engine::SceneObject& o, const std::string& layer, int order,
                                  Engine::Color color, Engine::Shape shape) {
    auto* s = o.AddComponent<Engine::SpriteRenderer>();
    s->sortingLayerName = layer;
    s->sortingOrder = order;
    s->color = color;
    s->shape = std::move(shape);
    return s;
}

// A spot on the plate away from its holes: the candidate point (local) farthest from them.
Engine::Vec2 BadgeSpot(const Plate& plate, const Engine::SpriteRenderer& sprite) {
    std::vector<Engine::Vec2> holes;
    for (auto& h : plate.listScrewHole) {
        if (h) {
            // These are compared directly with candidates in the plate's space, which relies on
            // the holes being direct children of the plate.
            holes.push_back(h->transform().localPosition().xy());
        }
    }
    // The centre is a candidate for any shape, so there is always an answer.
    std::vector<Engine::Vec2> candidates{{0, 0}};
    if (sprite.shape.kind == Engine::ShapeKind::RoundedRect) {
        // Along the long axis only, so the badge stays on the plate's middle line.
        const Engine::Vec2 size = sprite.shape.size;
        const bool wide = size.x >= size.y;
        // Stops half a badge short of the end. A plate 3 long and 1 high gives 1.2, so the extra
        // spots are at x -1.2, -0.6, 0.6 and 1.2; one shorter than 0.6 gives 0, and they all fall
        // on the centre.
        const float reach = std::max(0.0f, (wide ? size.x : size.y) * 0.5f - 0.3f);
        for (float u : {-1.0f, -0.5f, 0.5f, 1.0f}) {
            candidates.push_back(wide ? Engine::Vec2{reach * u, 0} : Engine::Vec2{0, reach * u});
        }
    } else if (!sprite.shape.points.empty()) {
        // The average of the corners, for outlines whose middle is not at their origin.
        Engine::Vec2 c;
        for (auto p : sprite.shape.points) {
            c += p;
        }
        candidates.push_back(c / float(sprite.shape.points.size()));
    }
    Engine::Vec2 best{};
    float bestGap = -1;
    for (Engine::Vec2 p : candidates) {
        float gap = 1e9f;
        for (Engine::Vec2 h : holes) {
            gap = std::min(gap, Engine::Vec2::Distance(p, h));
        }
        // The small margin lets the earlier candidate win a tie, so rounding cannot move the
        // badge. Without holes every gap is 1e9 and the centre stays.
        if (gap > bestGap + 1e-4f) {
            bestGap = gap;
            best = p;
        }
    }
    return best;
}

void AddBadge(Plate& plate, int layer) {
    auto* plateSprite = plate.GetComponent<Engine::SpriteRenderer>();
    // A plate without a sprite gets its badge at its centre, on the "Effect" sorting layer.
    const std::string sorting = plateSprite ? plateSprite->sortingLayerName : "Effect";
    Engine::SceneObject* badge =
        Engine::SceneObject::Create(LayerMarks::markName, &plate.transform());
    const Engine::Vec2 at = plateSprite ? BadgeSpot(plate, *plateSprite) : Engine::Vec2{};
    badge->transform().SetLocalPosition({at.x, at.y, 0});
    // Upright and the same size on every plate, whatever the plate's own scale.
    const Engine::Vec3 scale = plate.transform().localScale();
    // Cancels the plate's scale: 2 on the plate gives 0.5 on the badge, 1 in total. A zero scale
    // would divide by zero, so 1 is used.
    badge->transform().SetLocalScale(
        {scale.x != 0 ? 1 / scale.x : 1, scale.y != 0 ? 1 / scale.y : 1, 1});
    // Order 10 keeps the paper below the digit's bars, which use 11.
    AddSprite(*badge, sorting, 10, kPaper, Glyph(layer));
    for (const Segment& s : DigitSegments(layer)) {
        Engine::SceneObject* bar = Engine::SceneObject::Create("Segment", &badge->transform());
        // The triangle is wider lower down, so its digit sits 0.02 lower.
        bar->transform().SetLocalPosition({s.at.x, s.at.y - (layer == 3 ? 0.02f : 0), 0});
        Engine::Shape shape;
        shape.size = s.vertical ? Engine::Vec2{0.032f, 0.115f} : Engine::Vec2{0.1f, 0.032f};
        // Half the bar's thickness of 0.032, which rounds its ends fully.
        shape.cornerRadius = 0.016f;
        AddSprite(*bar, sorting, 11, kInk, shape);
    }
}

// Yields null when any link from the manager to the board is missing, which callers treat as no
// level loaded.
ScrewBoard* LoadedBoard() {
    TorvikManager* manager = TorvikManager::Exists() ? TorvikManager::Instance() : nullptr;
    TK_LevelController* controller = manager ? manager->levelController.Get() : nullptr;
    Engine::SceneObject* level = controller ? controller->CurrentLevel() : nullptr;
    return level ? level->GetComponent<ScrewBoard>() : nullptr;
}

}  // namespace

bool LayerMarks::Enabled() {
    return Engine::SettingsStore::Get().GetInt(settingKey, 0) != 0;
}

void LayerMarks::SetEnabled(bool on) {
    Engine::SettingsStore::Get().SetInt(settingKey, on ? 1 : 0);
    // Makes OnUpdate run Apply again although the board has not changed.
    ++settingChanges;
}

void LayerMarks::OnUpdate() {
    ScrewBoard* board = LoadedBoard();
    // With no board Apply does nothing, but the null is recorded, so the next board counts as a
    // change and picks up the setting as it then stands.
    if (board != appliedTo.Get() || appliedChanges != settingChanges) {
        Apply();
        appliedTo = board;
        appliedChanges = settingChanges;
    }
}

int LayerMarks::LayerOf(const Plate& plate) {
    const std::string name = Engine::ProjectSettings::LayerToName(plate.sceneObject().layer());
    constexpr std::string_view prefix = "ScrewLayer";
    // Searching from position 0 accepts the prefix only at the very start of the name.
    if (name.rfind(prefix, 0) != 0) {
        return 0;
    }
    // "ScrewLayer3" gives 3. A missing number reads as 0, and "ScrewLayer12" gives 12, which is
    // out of range and also returns 0.
    const int n = std::atoi(name.c_str() + prefix.size());
    return n >= 1 && n <= 8 ? n : 0;
}

void LayerMarks::Apply() {
    ScrewBoard* board = LoadedBoard();
    if (!board) {
        return;
    }
    const bool on = Enabled();
    for (Plate* plate : board->sceneObject().GetComponentsInChildren<Plate>(true)) {
        Engine::Transform* mark = plate->transform().Find(markName);
        const int layer = LayerOf(*plate);
        // The search by name makes repeated calls harmless: a plate already marked gets no second
        // badge, and one on layer 0 gets none.
        if (on && !mark && layer > 0) {
            AddBadge(*plate, layer);
        } else if (!on && mark) {
            Engine::World::Destroy(&mark->sceneObject());
        }
    }
}

}  // namespace Torvik
