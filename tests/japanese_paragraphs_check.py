#!/usr/bin/python3
# Checks that no paragraph of a Japanese Markdown page breaks its line between two
# Japanese characters, which a renderer shows as a space; a line may end after 。.
"""Usage: japanese_paragraphs_check.py FILE...   (exit 1 with each such line)"""

import re
import sys

JAPANESE = re.compile(r"[\u3000-\u30ff\u3400-\u9fff\uff00-\uffef]")
FENCE = re.compile(r"^ {0,3}(```+|~~~+)")


def broken_lines(text):
    """(line number, line) of each line that a paragraph goes on from between two Japanese characters."""
    lines = text.split("\n")
    found = []
    fence = None
    for number, line in enumerate(lines[:-1], 1):
        if fence is not None or FENCE.match(line):
            if FENCE.match(line):
                fence = None if fence is not None else FENCE.match(line).group(1)
            continue
        following = lines[number]
        if line.startswith("    ") or not line.strip() or not following.strip():
            continue
        if following.startswith("    ") or re.match(r"^ {0,3}([-*+]|\d+[.)]|#|\|)", following):
            continue
        last, first = line.rstrip()[-1], following.lstrip()[0]
        if JAPANESE.match(last) and JAPANESE.match(first) and last != "。":
            found.append((number, line))
    return found


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    problems = 0
    for path in sys.argv[1:]:
        with open(path, encoding="utf-8") as page:
            for number, line in broken_lines(page.read()):
                print(f"{path}:{number}: the paragraph breaks between two Japanese characters: {line}")
                problems += 1
    print(f"{len(sys.argv) - 1} pages: {problems} problems")
    sys.exit(1 if problems else 0)


if __name__ == "__main__":
    main()
