#!/usr/bin/env python3
"""Sums up sanitizer reports from CTest output: one line per distinct report, keyed by its kind
and the first two frames of our own code (QNModules, board, pedals, dsp, products, resources)
in each of its two stacks, with the tests it came from and how often. A stack without any frame
of ours shows its first JUCE or system frame in brackets.

    ctest --test-dir build-tsan -L tsan --output-on-failure > tsan.log
    tests/support/sanitizers/digest.py tsan.log
"""
import collections
import re
import sys

REPORT = re.compile(r'(WARNING: ThreadSanitizer: [^(]+|ERROR: AddressSanitizer: \S+|ERROR: LeakSanitizer: .*)')
TEST = re.compile(r'^\s*\d+/\d+ Test +#\d+: (\S+)')
FRAME = re.compile(r'^#\d+ (?:0x[0-9a-f]+ in )?(.*?) (\S+?):(\d+)')
OURS = re.compile(r'^(\.\./|/work/[^ ]*?/)(QNModules|board|pedals|dsp|products|resources)/')
# Sections of a report that are not access stacks.
CONTEXT = ('Location', 'Mutex', 'Thread', 'Cycle', 'As if', 'SUMMARY')


def function_name(text):
    text = re.sub(r'\(.*', '', text)
    while re.search(r'<[^<>]*>', text):
        text = re.sub(r'<[^<>]*>', '', text)
    return text.strip()


def stacks(report_lines):
    """The access stacks of one report, each a list of frame lines."""
    result, current = [], None
    for line in report_lines:
        text = line.strip()
        if text.startswith('#'):
            if current is None:
                current = []
                result.append(('', current))
            current.append(text)
        elif text:
            current = []
            result.append((text, current))
    return [frames for title, frames in result if frames and not title.startswith(CONTEXT)]


def summary(frames):
    ours = []
    for frame in frames:
        m = FRAME.match(frame)
        if m and OURS.match(m.group(2)):
            name = function_name(m.group(1))
            if not ours or ours[-1] != name:
                ours.append(name)
            if len(ours) == 2:
                break
    if ours:
        return ' < '.join(ours)
    for frame in frames:
        m = FRAME.match(frame)
        if m and 'sanitizer' not in m.group(2):
            return '[' + function_name(m.group(1)) + ' ' + m.group(2).split('/modules/')[-1] + ']'
    return '[no stack]'


def reports(path):
    """(test, kind, report lines) for every report in a CTest log."""
    test, kind, lines = '?', None, []
    with open(path, errors='replace') as log:
        for line in log:
            t = TEST.match(line)
            if t:
                test = t.group(1)
            r = REPORT.search(line)
            if r:
                if kind:
                    yield test, kind, lines
                kind, lines = r.group(1).strip(), []
            elif kind:
                if line.startswith('SUMMARY:') or line.startswith('=================='):
                    yield test, kind, lines
                    kind, lines = None, []
                else:
                    lines.append(line)
    if kind:
        yield test, kind, lines


def main(paths):
    counts = collections.defaultdict(collections.Counter)
    for path in paths:
        for test, kind, lines in reports(path):
            found = [summary(s) for s in stacks(lines)[:2]]
            key = (kind,) + tuple(sorted(found + ['[stack not restored]'] * (2 - len(found))))
            counts[key][test] += 1
    for key, tests in sorted(counts.items(), key=lambda item: -sum(item[1].values())):
        print(f'{sum(tests.values()):5d}  {key[0]}')
        print(f'       {key[1]}')
        print(f'       {key[2]}')
        print('       in ' + ', '.join(f'{t} {n}' for t, n in sorted(tests.items())))


if __name__ == '__main__':
    main(sys.argv[1:])
