#!/usr/bin/python3
# Checks README.md, README.ja.md and docs/*.md: every link to a file, picture or heading
# resolves, and every tools/ script that a code block names exists.
"""Usage: doc_links_check.py ROOT   (the repository, or a tree laid out like it)"""

import os
import re
import sys
import urllib.parse

FENCE = re.compile(r"^ {0,3}(```+|~~~+)")
LIST_ITEM = re.compile(r"^( {0,3})([-*+]|\d+[.)])( +)\S")
HEADING = re.compile(r"^ {0,3}(#{1,6})\s+(.*?)\s*#*\s*$")
CODE_SPAN = re.compile(r"(`+)(.+?)\1", re.S)
# Inline links and pictures, reference definitions, and HTML attributes.
INLINE_LINK = re.compile(r"!?\[[^\]]*\]\(\s*<?([^)\s>]*)>?(?:\s+\"[^\"]*\")?\s*\)")
REFERENCE = re.compile(r"^ {0,3}\[[^\]]+\]:\s*<?(\S+?)>?(?:\s|$)", re.M)
HTML_LINK = re.compile(r"\b(?:src|href)\s*=\s*\"([^\"]+)\"")
SCHEME = re.compile(r"^[A-Za-z][A-Za-z0-9+.-]*:")
# A tools/ path in a code block, and the places where a shell line has a command.
TOOL_PATH = re.compile(r"(?<![\w./-])tools/[\w./-]*[\w/]")
COMMAND_START = re.compile(r"(?:^|&&|\|\||[;|(]|\$\()\s*(?:[A-Za-z_][A-Za-z0-9_]*=(?:'[^']*'|\"[^\"]*\"|\S*)\s+)*$")


def split_blocks(lines):
    """The prose (code lines blanked, so that offsets keep their line numbers)
    and the code lines as (line number, text)."""
    prose, code = [], []
    fence = None
    previous_blank, previous_code = True, False
    list_indent = None
    for number, line in enumerate(lines, 1):
        stripped = line.strip()
        if fence is not None:
            if line.lstrip(" ").startswith(fence) and stripped.strip(fence[0]) == "":
                fence = None
            else:
                code.append((number, line))
            prose.append("")
            continue
        opened = FENCE.match(line)
        if opened:
            fence = opened.group(1)
            prose.append("")
            previous_blank, previous_code = False, False
            continue
        if stripped == "":
            prose.append("")
            previous_blank = True
            continue
        indent = len(line) - len(line.lstrip(" "))
        # Inside a list item a code block is indented beyond the item's text.
        needed = 4 if list_indent is None else list_indent + 4
        if indent >= needed and (previous_blank or previous_code):
            code.append((number, line))
            prose.append("")
            previous_blank, previous_code = False, True
            continue
        item = LIST_ITEM.match(line)
        if item:
            list_indent = len(item.group(1)) + len(item.group(2)) + len(item.group(3))
        elif indent == 0 and previous_blank:
            list_indent = None
        prose.append(line)
        previous_blank, previous_code = False, False
    return "\n".join(prose), code


def heading_anchors(prose):
    """The anchors that GitHub gives the headings, in order, repeats numbered."""
    anchors, seen = set(), {}
    for line in prose.split("\n"):
        match = HEADING.match(line)
        if not match:
            continue
        text = CODE_SPAN.sub(lambda m: m.group(2), match.group(2))
        text = re.sub(r"!?\[([^\]]*)\]\([^)]*\)", r"\1", text)
        slug = "".join(c for c in text.lower() if c.isalnum() or c in " -_").replace(" ", "-")
        count = seen.get(slug, 0)
        seen[slug] = count + 1
        anchors.add(slug if count == 0 else "%s-%d" % (slug, count))
    return anchors


class Page:
    def __init__(self, path):
        with open(path, encoding="utf-8") as page:
            self.lines = page.read().split("\n")
        self.path = path
        self.prose, self.code = split_blocks(self.lines)
        self.anchors = heading_anchors(self.prose)


def links_of(prose):
    """(line number, target) of every link outside code."""
    # Code spans blanked to the same length, so that offsets stay put.
    text = CODE_SPAN.sub(lambda m: " " * len(m.group(0)), prose)
    found = []
    for pattern in (INLINE_LINK, REFERENCE, HTML_LINK):
        for match in pattern.finditer(text):
            found.append((text.count("\n", 0, match.start()) + 1, match.group(1)))
    return sorted(found)


def check_link(root, page, target, pages):
    """What is wrong with the link, or None."""
    if target == "":
        return "an empty link"
    if SCHEME.match(target) or target.startswith("//"):
        return None
    path, _, anchor = target.partition("#")
    path = urllib.parse.unquote(path)
    if path == "":
        resolved = page.path
    else:
        resolved = os.path.normpath(os.path.join(os.path.dirname(page.path), path))
        if os.path.relpath(resolved, root).startswith(os.pardir):
            return "%s lies outside the repository" % path
        if not os.path.exists(resolved):
            return "no file %s" % os.path.relpath(resolved, root)
    if anchor:
        if not resolved.endswith(".md") or os.path.isdir(resolved):
            return None
        if resolved not in pages:
            pages[resolved] = Page(resolved)
        if urllib.parse.unquote(anchor) not in pages[resolved].anchors:
            return "no heading #%s in %s" % (anchor, os.path.relpath(resolved, root))
    return None


def check_tool(root, text, match):
    """What is wrong with the tools/ path that a code line names, or None."""
    name = match.group(0)
    path = os.path.join(root, name)
    if not os.path.exists(path):
        return "no %s" % name
    if COMMAND_START.search(text[:match.start()]) and not (os.path.isfile(path) and os.access(path, os.X_OK)):
        return "%s is run as a command but is not an executable file" % name
    return None


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    root = os.path.realpath(sys.argv[1])
    docs = os.path.join(root, "docs")
    names = [os.path.join(root, "README.md")]
    # The Japanese front page, where the tree has one.
    if os.path.isfile(os.path.join(root, "README.ja.md")):
        names.append(os.path.join(root, "README.ja.md"))
    if os.path.isdir(docs):
        names += sorted(os.path.join(docs, n) for n in os.listdir(docs) if n.endswith(".md"))
    pages = {}
    problems = []
    links = tools = 0
    for name in names:
        if not os.path.isfile(name):
            problems.append("%s: missing" % os.path.relpath(name, root))
            continue
        page = pages.setdefault(name, Page(name))
        shown = os.path.relpath(name, root)
        for number, target in links_of(page.prose):
            links += 1
            problem = check_link(root, page, target, pages)
            if problem:
                problems.append("%s:%d: link to %s: %s" % (shown, number, target, problem))
        for number, text in page.code:
            for match in TOOL_PATH.finditer(text):
                tools += 1
                problem = check_tool(root, text, match)
                if problem:
                    problems.append("%s:%d: %s" % (shown, number, problem))
    for problem in problems:
        print(problem)
    print("%d pages: %d links, %d tools/ names in code blocks; %d problems"
          % (len(names), links, tools, len(problems)))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
