#!/usr/bin/env bash
# Checks that the docs name only what exists: every name a doc (docs/*.md
# and every README.md of the tree) writes in backticks, outside fenced code
# blocks, must be found in the tree. What counts as a name:
#   - a path: it holds a slash or ends in a source file's extension (.cpp,
#     .h, .js, .sh, .md, .cmake, ...). It exists from the top of the tree or
#     from the doc's folder, or is the tail of a tracked path
#     (`mixer/voice_mixer.h`, `api_channel.cpp`) or a path without its
#     extension (`audio/output/output_keeper`); `*` and `{a,b}` are patterns.
#     Absolute and home paths (`/dev/null`, `~/.cache`) are the machine's,
#     and built files (.deb, .exe, .wasm, .a; whatever is under build/,
#     build-*/ or dist/) the build's: not checked.
#   - `Class::method`: the class is declared (class or struct) and the method
#     is named in a file that declares the class or defines Class::method.
#   - a call, `name(...)`, and a code identifier: CamelCase (`VoiceProps`,
#     `ofFmodSoundPlayer`) or with an underscore inside
#     (`DuetAudio_Render`, `DUET_ERR_MEMORY`): named as a word in a tracked
#     file that is not a doc.
# Anything else in backticks (commands, options, numbers, prose) is not a
# name. Names that rightly do not exist in the tree (other libraries'
# calls, what the build or the install makes) are listed, each with its
# reason, in scripts/check_docs.allow.
# Prints each missing name with its doc and line; fails if there is one.
# Usage: scripts/check_docs.sh (from anywhere; it reads the tree only).
set -euo pipefail
cd "$(dirname "$0")/.."

exec python3 - <<'EOF'
import fnmatch, os, re, subprocess, sys

def tracked():
    out = subprocess.run(["git", "ls-files", "--cached", "--others", "--exclude-standard"],
                         capture_output=True, text=True, check=True).stdout
    return [p for p in out.splitlines() if os.path.exists(p)]

files = tracked()
docs = sorted(p for p in files if (p.startswith("docs/") and p.endswith(".md") and p.count("/") == 1)
              or os.path.basename(p) == "README.md")
dirs = set()
for p in files:
    d = os.path.dirname(p)
    while d:
        dirs.add(d)
        d = os.path.dirname(d)
paths = set(files) | dirs

allowed = set()
with open("scripts/check_docs.allow") as f:
    for line in f:
        line = line.split("#", 1)[0].strip()
        if line:
            allowed.add(line)

# Every word of every tracked text file that is not a doc, once.
words = set()
declared = {}   # class name -> files declaring it
for p in files:
    if p.endswith(".md") or not os.path.isfile(p):
        continue
    try:
        text = open(p, encoding="utf-8").read()
    except (UnicodeDecodeError, OSError):
        continue
    words.update(re.findall(r"[A-Za-z_][A-Za-z0-9_]*", text))
    for m in re.finditer(r"\b(?:class|struct)\s+(?:\w+\s+)?([A-Za-z_]\w*)\b", text):
        declared.setdefault(m.group(1), set()).add(p)
    for m in re.finditer(r"\b([A-Za-z_]\w*)::[~A-Za-z_]\w*", text):
        declared.setdefault(m.group(1), set()).add(p)
texts = {}
def text_of(p):
    if p not in texts:
        texts[p] = open(p, encoding="utf-8", errors="replace").read()
    return texts[p]

source_ext = {"c", "cpp", "h", "hpp", "js", "mjs", "sh", "py", "md", "txt", "cmake", "in", "json",
              "html", "css", "wav", "mp3", "png", "yml", "yaml", "clang-format", "pc"}

def brace_expand(s):
    m = re.search(r"\{([^{}]*)\}", s)
    if not m:
        return [s]
    return [x for part in m.group(1).split(",") for x in brace_expand(s[:m.start()] + part + s[m.end():])]

def path_exists(name, doc):
    for variant in brace_expand(name):
        v = variant.rstrip("/")
        if v.startswith("./"):
            v = v[2:]
        here = os.path.normpath(os.path.join(os.path.dirname(doc), v))
        for candidate in (v, here):
            if any(c in candidate for c in "*?"):
                if any(fnmatch.fnmatch(p, candidate) for p in paths):
                    break
            elif candidate in paths or any(p.startswith(candidate + ".") for p in files):
                break
        else:
            pattern = "*/" + v
            if not any(fnmatch.fnmatch(p, pattern) or fnmatch.fnmatch(p, pattern + ".*") for p in paths):
                return False
    return True

def method_exists(cls, method):
    homes = declared.get(cls, set())
    return any(re.search(r"\b" + re.escape(method) + r"\b", text_of(p)) for p in homes)

def missing(span, doc):
    """The reason span names nothing in the tree, or None."""
    if span in allowed:
        return None
    call = re.fullmatch(r"([A-Za-z_][\w:~]*)\s*\(.*\)", span)
    if call:
        span = call.group(1)
        if span in allowed:
            return None
    if " " in span or span.startswith(("/", "~", "$", "-", "http")) or "<" in span or "=" in span:
        return None
    if re.match(r"(build|build-[\w-]+|dist)/", span):
        return None  # a build tree's or the packages' folder
    qualified = re.fullmatch(r"([A-Za-z_]\w*)::([~A-Za-z_]\w*)", span)
    if qualified:
        cls, method = qualified.groups()
        if cls not in declared:
            return "no class " + cls
        return None if method_exists(cls, method) else "no " + cls + "::" + method
    ext = re.search(r"\.([A-Za-z][A-Za-z0-9-]*)$", span)
    if "/" in span or (ext and ext.group(1) in source_ext):
        if re.match(r"^[\w.*{},/-]+$", span) is None:
            return None
        if ext and ext.group(1) not in source_ext and "/" in span and "*" not in span:
            return None  # a built file
        return None if path_exists(span, doc) else "no such path"
    identifier = re.fullmatch(r"[A-Za-z_]\w*", span)
    if not identifier:
        return None
    camel = re.fullmatch(r"[A-Za-z][a-z0-9]*(?:[A-Z][a-z0-9]*)+", span) and re.search(r"[a-z]", span) \
        and re.search(r"[A-Z]", span[1:])
    underscored = re.fullmatch(r"[A-Za-z]\w*_\w*[A-Za-z0-9]", span)
    if not (camel or underscored or call):
        return None
    return None if span in words else "named nowhere in the tree"

failed = 0
for doc in docs:
    fenced = False
    for number, line in enumerate(open(doc, encoding="utf-8"), 1):
        if line.lstrip().startswith("```"):
            fenced = not fenced
            continue
        if fenced:
            continue
        for span in re.findall(r"`([^`]+)`", line):
            reason = missing(span.strip(), doc)
            if reason:
                print(f"{doc}:{number}: `{span}`: {reason}")
                failed += 1
if failed:
    print(f"check_docs: {failed} names in the docs are not in the tree "
          "(mend the doc, or list a name that rightly lives elsewhere in scripts/check_docs.allow)")
    sys.exit(1)
print(f"check_docs: every name in {len(docs)} docs is in the tree")
EOF
