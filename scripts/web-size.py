#!/usr/bin/env python3
"""Sizes of a wasm module that carries a name section: its sections, its largest functions
(demangled by c++filt), and the code per library or namespace.

Usage: web-size.py MODULE.wasm [HOW_MANY [LISTING_FILE]]"""
import collections
import re
import subprocess
import sys

SECTIONS = {0: "custom", 1: "type", 2: "import", 3: "function", 4: "table", 5: "memory",
            6: "global", 7: "export", 8: "start", 9: "element", 10: "code", 11: "data",
            12: "datacount", 13: "tag"}
# Name prefixes of the libraries; the game's own code goes by its namespace.
LIBRARIES = [("SDL", r"^(SDL_|SW_|GLES2_|Emscripten_|Blit|Mix_|IMG_|TTF_)"),
             ("FreeType", r"^(FT_|ft_|tt_|TT_|af_|sfnt_|gray_|ps_|cff_|cf2_)"),
             ("Box2D", r"^b2"), ("Vorbis/Ogg", r"^(vorbis|ogg|ov_|mapping|floor|res|_vorbis)"),
             ("stb_image", r"^stbi"), ("nlohmann-json", r"nlohmann"), ("fmt", r"fmt::"),
             ("demangler", r"itanium_demangle|__cxa_demangle"),
             ("std::function", r"^std::__2::__function::"), ("libc++", r"^std::"),
             ("Torvik", r"^Torvik::"), ("Engine", r"^Engine::")]


def leb(data, i):
    value = shift = 0
    while True:
        byte = data[i]
        i += 1
        value |= (byte & 0x7F) << shift
        shift += 7
        if byte < 0x80:
            return value, i


def read(path):
    data = open(path, "rb").read()
    i, sections, names, bodies, imported = 8, [], {}, [], 0
    while i < len(data):
        sid = data[i]
        size, i = leb(data, i + 1)
        end = i + size
        label = SECTIONS.get(sid, str(sid))
        if sid == 0:
            length, j = leb(data, i)
            label = "custom " + data[j:j + length].decode()
            j += length
            while label == "custom name" and j < end:
                sub = data[j]
                subsize, j = leb(data, j + 1)
                subend = j + subsize
                if sub == 1:  # function names
                    count, j = leb(data, j)
                    for _ in range(count):
                        index, j = leb(data, j)
                        length, j = leb(data, j)
                        names[index] = data[j:j + length].decode("utf-8", "replace")
                        j += length
                j = subend
        elif sid == 2:
            count, j = leb(data, i)
            for _ in range(count):
                for _ in range(2):
                    length, j = leb(data, j)
                    j += length
                kind = data[j]
                j += 1
                if kind == 0:
                    imported += 1
                    _, j = leb(data, j)
                elif kind in (1, 2):
                    j += 1 if kind == 1 else 0
                    flags, j = leb(data, j)
                    _, j = leb(data, j)
                    if flags & 1:
                        _, j = leb(data, j)
                elif kind == 3:
                    j += 2
                else:
                    j += 1
                    _, j = leb(data, j)
        elif sid == 10:
            count, j = leb(data, i)
            for n in range(count):
                body, j = leb(data, j)
                bodies.append((imported + n, body))
                j += body
        sections.append((label, size))
        i = end
    return sections, [(names.get(index, f"function {index}"), size) for index, size in bodies]


def main(path, most, listing=""):
    sections, functions = read(path)
    for label, size in sections:
        print(f"{size:>10}  section {label}")
    plain = subprocess.run(["c++filt"], input="\n".join(n for n, _ in functions),
                           capture_output=True, text=True, check=True).stdout.split("\n")
    functions = [(plain[k] if k < len(plain) else n, s) for k, (n, s) in enumerate(functions)]
    groups = collections.Counter()
    for name, size in functions:
        groups[next((g for g, p in LIBRARIES if re.search(p, name)), "other")] += size
    print(f"\n{sum(s for _, s in functions):>10}  code in {len(functions)} functions")
    for group, size in groups.most_common():
        print(f"{size:>10}  {group}")
    print()
    ranked = sorted(functions, key=lambda f: -f[1])
    for name, size in ranked[:most]:
        print(f"{size:>10}  {name[:150]}")
    if listing:  # every function, for a closer look
        with open(listing, "w") as out:
            out.writelines(f"{size}\t{name}\n" for name, size in ranked)


if __name__ == "__main__":
    main(sys.argv[1], int(sys.argv[2]) if len(sys.argv) > 2 else 40, sys.argv[3] if len(sys.argv) > 3 else "")
