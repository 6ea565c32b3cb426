/*
 * Draws a picture or a plain shape into an element's rectangle and answers hit and coverage
 * queries about it. Draw computes the tinted colour once, loads a sprite named by path when first
 * needed, and hands over to DrawSprite or DrawShape. The outline goes on last, so it lies over
 * either kind of fill. Radius keeps the corners of fill, mask and outline within the same limit.
 */
#include "platform/ui/Image.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/render/Renderer2D.h"
#include "platform/ui/UISystem.h"

namespace Engine {
namespace {

// A radius above half the shorter side would make the corners overlap: 80 on a 300 x 100 rectangle
// becomes 50.
float Radius(const RectF& r, float cornerRadius) {
    return std::clamp(cornerRadius, 0.0f, std::min(r.w, r.h) * 0.5f);
}

Color Mul(Color a, Color b) {
    return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}

}  // namespace

bool Image::HitLocal(Vec2 p, const RectF& r) const {
    if (!r.Contains(p)) {
        return false;
    }
    // Dividing by the half sizes turns the ellipse into a unit circle. On 200 x 100, a point 90
    // right and 40 down from the centre gives 0.81 + 0.64 = 1.45, a miss. Rounded corners are not
    // cut out: they still take hits.
    if (shape == ImageShape::Ellipse && r.w > 0 && r.h > 0) {
        const Vec2 c = r.Center();
        const float dx = (p.x - c.x) / (r.w * 0.5f), dy = (p.y - c.y) / (r.h * 0.5f);
        return dx * dx + dy * dy <= 1;
    }
    return true;
}

// Errs towards false, which only costs extra drawing, while a wrong true would leave stale pixels.
// A sprite rules it out even before it is loaded, since its pixels may be transparent.
bool Image::CoversOpaque(const Affine2D& toPass, const RectF& rect, const RectF& area) const {
    if (shownSprite || !spritePath.empty() || shape != ImageShape::Rectangle || cornerRadius > 0 ||
        DrawColor().a < 1 || (gradient && gradientColor.a * tint().a < 1)) {
        return false;
    }
    if (toPass.b != 0 || toPass.c != 0) {
        return false;  // rotated or sheared: not worth the exact test
    }
    // A negative scale swaps the corners, hence the min and max below; the slack absorbs float
    // rounding at the edges.
    const Vec2 p = toPass.Apply(rect.Min()), q = toPass.Apply(rect.Max());
    constexpr float kSlack = 1e-3f;
    return std::min(p.x, q.x) <= area.x + kSlack && std::min(p.y, q.y) <= area.y + kSlack &&
           std::max(p.x, q.x) >= area.x + area.w - kSlack &&
           std::max(p.y, q.y) >= area.y + area.h - kSlack;
}

void Image::Draw(UIDrawContext& ctx) {
    const Color shade = DrawColor();
    if (shade.a <= 0 && outlineColor.a <= 0) {
        return;
    }
    // While no sprite comes back, the shape is drawn instead and the next Draw asks again.
    if (!shownSprite && !spritePath.empty()) {
        shownSprite = ctx.ui.SpriteFromResource(spritePath.path);
    }
    if (shownSprite) {
        DrawSprite(ctx, ctx.rect, shade);
    } else {
        DrawShape(ctx, ctx.rect, shade);
    }
    if (outlineWidth > 0 && outlineColor.a > 0) {
        // The stroke is centred on its path, so the path is inset by half the width to keep the
        // outline inside. Width 8 insets by 4, and a corner radius of 20 becomes 16 on the path.
        const float w = std::min(outlineWidth, std::min(ctx.rect.w, ctx.rect.h) * 0.5f);
        const float h = w * 0.5f;
        const RectF inner{ctx.rect.x + h, ctx.rect.y + h, ctx.rect.w - w, ctx.rect.h - w};
        const Color oc = Mul(outlineColor, tint());
        if (shape == ImageShape::Ellipse) {
            // An ellipse stroke: a unit circle outline stretched onto the rectangle.
            const Vec2 c = inner.Center();
            const Affine2D m =
                ctx.matrix * Affine2D{inner.w * 0.5f, 0, 0, inner.h * 0.5f, c.x, c.y};
            // The matrix scales the stroke too, so the width is divided by the shorter half axis;
            // the floor prevents division by zero.
            const float unitWidth = w / std::max(std::min(inner.w, inner.h) * 0.5f, 1e-3f);
            ctx.renderer.StrokeCircle(m, {0, 0}, 1, unitWidth, oc);
        } else {
            ctx.renderer.StrokeRoundedRect(
                ctx.matrix, inner, std::max(Radius(ctx.rect, cornerRadius) - h, 0.0f), w, oc);
        }
    }
}

void Image::DrawShape(UIDrawContext& ctx, const RectF& r, Color shade) {
    if (r.w <= 0 || r.h <= 0) {
        return;
    }
    Paint paint(shade);
    const Color far = Mul(gradientColor, tint());
    // Two equal ends are a flat colour, which fills many times faster than a gradient.
    if (gradient && far != shade) {
        const Vec2 end = gradientDirection == GradientDirection::Vertical ? Vec2{r.x, r.y + r.h}
                                                                          : Vec2{r.x + r.w, r.y};
        paint = Paint::Linear(r.Min(), shade, end, far);
    }
    if (shape == ImageShape::Ellipse) {
        const Vec2 c = r.Center();
        const Affine2D m = ctx.matrix * Affine2D{r.w * 0.5f, 0, 0, r.h * 0.5f, c.x, c.y};
        // The circle is filled in unit space, so the gradient's ends must be given there, from -1
        // to 1, not in rectangle units.
        if (paint.gradient) {
            paint.start = {-1, -1};
            paint.end =
                gradientDirection == GradientDirection::Vertical ? Vec2{-1, 1} : Vec2{1, -1};
        }
        ctx.renderer.FillCircle(m, {0, 0}, 1, paint);
        return;
    }
    ctx.renderer.FillRoundedRect(ctx.matrix, r, Radius(r, cornerRadius), paint);
}

void Image::DrawSprite(UIDrawContext& ctx, RectF r, Color shade) {
    const Texture* texture = ctx.ui.TextureOf(*shownSprite);
    if (!texture || r.w <= 0 || r.h <= 0) {
        return;
    }
    const RectF src = shownSprite->rect();
    // A 200 x 100 source in a 300 x 300 rectangle scales by 1.5 to 300 x 150 and moves down 75.
    // This comes before the radius, so the mask follows the fitted picture.
    if (preserveAspect && src.w > 0 && src.h > 0) {
        const float s = std::min(r.w / src.w, r.h / src.h);
        const Vec2 size{src.w * s, src.h * s};
        r = {r.x + (r.w - size.x) * 0.5f, r.y + (r.h - size.y) * 0.5f, size.x, size.y};
    }
    const float radius = Radius(r, cornerRadius);
    if (shape == ImageShape::Rectangle && radius <= 0) {
        ctx.renderer.DrawTexture(*texture, ctx.matrix, r, shade, &src);
        return;
    }
    // A masked picture: a fan over the shape's outline, each point textured where it lies.
    Contour outline;
    if (shape == ImageShape::Ellipse) {
        outline = Tessellate::CircleContour({0, 0}, 1, 64);
        for (Vec2& p : outline) {
            p = {p.x * r.w * 0.5f, p.y * r.h * 0.5f};
        }
    } else {
        outline = Tessellate::RoundedRectContour({r.w, r.h}, radius, 8);
    }
    const Vec2 c = r.Center();
    const float tw = float(texture->Width()), th = float(texture->Height());
    // Takes a point relative to the centre, maps it into the sprite's part of the texture, then to
    // 0..1: the centre of a source at x 100, 50 wide, in a texture 200 wide has u = 125 / 200 =
    // 0.625.
    auto vertex = [&](Vec2 local) {
        const float u = (src.x + (local.x / r.w + 0.5f) * src.w) / tw;
        const float v = (src.y + (local.y / r.h + 0.5f) * src.h) / th;
        const SDL_Color col = ToSDL(shade);
        return SDL_Vertex{{c.x + local.x, c.y + local.y}, col, {u, v}};
    };
    std::vector<SDL_Vertex> vertices;
    std::vector<int> indices;
    vertices.reserve(outline.size() + 1);
    vertices.push_back(vertex({0, 0}));
    for (Vec2 p : outline) {
        vertices.push_back(vertex(p));
    }
    const int n = static_cast<int>(outline.size());
    // Vertex 0 is the centre and outline point i is vertex 1 + i. The modulo closes the fan: with
    // 4 points the last triangle is 0, 4, 1. One centre suffices because both outlines are convex.
    for (int i = 0; i < n; ++i) {
        indices.insert(indices.end(), {0, 1 + i, 1 + (i + 1) % n});
    }
    ctx.renderer.DrawGeometry(texture->Sdl(), ctx.matrix, vertices, indices);
}

}  // namespace Engine
