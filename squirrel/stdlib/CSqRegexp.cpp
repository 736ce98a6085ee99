/*
 * Compiles a pattern by recursive descent into three tables, then matches subjects against them:
 * nodes chained by next into sequences, expressions holding each alternative's first node, and
 * 256-bit classes. The parser reads Pattern at Pos and keeps only the first error, through fail.
 * The constructor clears Pattern afterwards, so parsing happens once. match and search store the
 * subject and call run, which tries start positions through the mutually recursive
 * matchExpression, matchSequence and matchNode. Each of these passes a chain of continuations, so
 * a repetition can test the element that follows it. Captures change only through setCapture,
 * which logs to Trail so failed attempts can roll them back; Steps, Depth and Trail size are
 * capped, and Aborted ends the whole search.
 */
#include "CSqRegexp.h"

#include <cctype>
#include <cstring>

namespace
{

// Limits group nesting while parsing; each '(' calls parseExpression with depth + 1.
const int MaxParseDepth = 200;
// Upper bound for either number of {n,m}; parseNumber checks it after each digit, so the value
// never grows large enough to overflow.
const int MaxCount = 65535;

bool classEscapeMatches(char kind, unsigned char c)
{
	switch (kind)
	{
	case 'd':
		return isdigit(c) != 0;
	case 'D':
		return !isdigit(c);
	case 'w':
		return isalnum(c) || c == '_';
	case 'W':
		return !(isalnum(c) || c == '_');
	case 's':
		return isspace(c) != 0;
	case 'S':
		return !isspace(c);
	case 'a':
		return isalpha(c) != 0;
	case 'A':
		return !isalpha(c);
	case 'l':
		return islower(c) != 0;
	case 'u':
		return isupper(c) != 0;
	case 'x':
		return isxdigit(c) != 0;
	case 'X':
		return !isxdigit(c);
	case 'c':
		return iscntrl(c) != 0;
	case 'C':
		return !iscntrl(c);
	case 'p':
		return ispunct(c) != 0;
	case 'P':
		return !ispunct(c);
	default:
		return false;
	}
}

bool isClassEscape(char kind)
{
	// strchr also finds the string's terminating zero, so without the kind != 0 test a zero byte
	// after a backslash would count as a class escape.
	return strchr("dDwWsSaAluxXcCpP", kind) != nullptr && kind != 0;
}

// Value of a plain escaped character: the control escapes, otherwise itself.
char escapedChar(char c)
{
	switch (c)
	{
	case 'n':
		return '\n';
	case 't':
		return '\t';
	case 'r':
		return '\r';
	case 'f':
		return '\f';
	case 'v':
		return '\v';
	default:
		return c;
	}
}

} // namespace

CSqRegexp::CSqRegexp(const char* pattern, int length)
    : Root(-1), GroupCount(1), Error(nullptr), Pattern(pattern), Length(length < 0 ? 0 : length),
      Pos(0), Subject(nullptr), SubjectLength(0), SubjectStart(0), Depth(0), Steps(0),
      Aborted(false)
{
	// Parsing stops at the first error; run checks isValid before Root is ever used.
	Root = parseExpression(0);
	// a ')' without its '(' ends the pattern
	Pattern = nullptr;
}

bool CSqRegexp::fail(const char* message)
{
	// Only the first message is kept, so parsers that fail again while unwinding cannot replace
	// the original cause.
	if (!Error)
		Error = message;
	return false;
}

int CSqRegexp::addNode(ENodeType type, int arg, int arg2, int arg3)
{
	// next starts at -1; parseSequence links the node into its sequence afterwards.
	SNode node = {type, -1, arg, arg2, arg3};
	Nodes.push_back(node);
	return (int)Nodes.size() - 1;
}

int CSqRegexp::addClass(const SClass& set)
{
	Classes.push_back(set);
	return (int)Classes.size() - 1;
}

int CSqRegexp::parseExpression(int depth)
{
	if (depth > MaxParseDepth)
	{
		fail("expression too complex");
		return -1;
	}
	SExpression expression;
	expression.alternatives.push_back(parseSequence(depth));
	while (isValid() && !atEnd() && peek() == '|')
	{
		++Pos;
		// Example: "a||b" gives three alternatives, the middle one empty (-1), while "a|" fails
		// with "letter expected" because the pattern ends right after the bar.
		expression.alternatives.push_back(parseSequence(depth));
	}
	Expressions.push_back(expression);
	return (int)Expressions.size() - 1;
}

int CSqRegexp::parseSequence(int depth)
{
	int first = -1;
	int last = -1;
	// an alternative or group must hold something
	if (atEnd())
		fail("letter expected");
	else if (peek() == ')' && depth > 0)
		fail("expected paren");
	while (isValid() && !atEnd() && peek() != '|' && peek() != ')')
	{
		int element;
		// '^' is an anchor only as the first element of a sequence; anywhere else parseAtom turns
		// it into a literal character.
		if (first == -1 && peek() == '^')
		{
			++Pos;
			if (atEnd())
			{
				fail("letter expected");
				return -1;
			}
			element = addNode(ENT_BOL);
		}
		else
		{
			element = parseElement(depth);
		}
		if (!isValid())
			return -1;
		if (last == -1)
			first = element;
		else
			Nodes[last].next = element;
		last = element;
	}
	return first;
}

int CSqRegexp::parseElement(int depth)
{
	int atom = parseAtom(depth);
	if (!isValid() || atEnd())
		return atom;
	int minCount, maxCount;
	switch (peek())
	{
	case '*':
		minCount = 0;
		maxCount = -1;
		++Pos;
		break;
	case '+':
		minCount = 1;
		maxCount = -1;
		++Pos;
		break;
	case '?':
		minCount = 0;
		maxCount = 1;
		++Pos;
		break;
	case '{':
		++Pos;
		if (!parseCount(minCount, maxCount))
			return -1;
		break;
	default:
		return atom;
	}
	// There are no lazy quantifiers: a '?' right after a quantifier is accepted, but
	// the pattern then matches nothing.
	if (!atEnd() && peek() == '?')
	{
		++Pos;
		NeverMatches = true;
	}
	// The repeated atom keeps next = -1; only the repeat node is linked into the sequence, and it
	// refers to the atom through arg.
	return addNode(ENT_REPEAT, atom, minCount, maxCount);
}

int CSqRegexp::parseNumber()
{
	if (atEnd() || !isdigit((unsigned char)peek()))
	{
		fail("number expected");
		return -1;
	}
	int value = 0;
	while (!atEnd() && isdigit((unsigned char)peek()))
	{
		// For "123" the value goes 1, 12, 123; reading stops with an error as soon as it passes
		// 65535.
		value = value * 10 + (peek() - '0');
		++Pos;
		if (value > MaxCount)
		{
			fail("repetition count too large");
			return -1;
		}
	}
	return value;
}

bool CSqRegexp::parseCount(int& minCount, int& maxCount)
{
	minCount = parseNumber();
	if (minCount < 0)
		return false;
	// {n} gives min = max = n; {n,} leaves max at -1, meaning unbounded.
	maxCount = minCount;
	if (!atEnd() && peek() == ',')
	{
		++Pos;
		maxCount = -1;
		if (!atEnd() && peek() != '}')
		{
			maxCount = parseNumber();
			if (maxCount < 0)
				return false;
			if (maxCount < minCount)
				maxCount = minCount; // {3,1} is taken as {3}
		}
	}
	if (atEnd() || peek() != '}')
		return fail(", or } expected");
	++Pos;
	return true;
}

int CSqRegexp::parseAtom(int depth)
{
	char c = peek();
	++Pos;
	switch (c)
	{
	case '(':
	{
		int capture = -1;
		// "(?:" takes no capture slot. Capturing groups are numbered from 1 in the order of their
		// '(', because slot 0 is the whole match.
		if (Pos + 1 < Length && Pattern[Pos] == '?' && Pattern[Pos + 1] == ':')
			Pos += 2;
		else
			capture = GroupCount++;
		int expression = parseExpression(depth + 1);
		if (!isValid())
			return -1;
		if (atEnd() || peek() != ')')
		{
			fail("expected paren");
			return -1;
		}
		++Pos;
		return addNode(ENT_GROUP, expression, capture);
	}
	case '[':
		return parseClass();
	case '.':
		return addNode(ENT_ANY);
	case '$':
		return addNode(ENT_EOL);
	case '\\':
	{
		if (atEnd())
			return addNode(ENT_CHAR, '\\'); // a lone backslash at the end stands for itself
		char e = peek();
		++Pos;
		if (e == 'b')
			return addNode(ENT_WORD_BOUNDARY);
		if (e == 'B')
			return addNode(ENT_NOT_WORD_BOUNDARY);
		if (isClassEscape(e))
		{
			// A class escape outside brackets becomes its own class, built by testing all 256 byte
			// values.
			SClass set;
			memset(set.bits, 0, sizeof(set.bits));
			for (int i = 0; i < 256; ++i)
				if (classEscapeMatches(e, (unsigned char)i))
					set.bits[i >> 3] |= (unsigned char)(1 << (i & 7));
			return addNode(ENT_CLASS, addClass(set));
		}
		// Escapes such as \. or \( give the literal character, while \n, \t, \r, \f and \v give
		// control characters.
		return addNode(ENT_CHAR, (unsigned char)escapedChar(e));
	}
	default:
		return addNode(ENT_CHAR, (unsigned char)c);
	}
}

// Reads one class member after a backslash: a class escape adds its whole set
// and returns true; a plain escape leaves Pos on the escaped character.
bool CSqRegexp::parseEscapeIntoClass(SClass& set)
{
	char e = peek();
	if (!isClassEscape(e))
		return false;
	++Pos;
	for (int i = 0; i < 256; ++i)
		if (classEscapeMatches(e, (unsigned char)i))
			set.bits[i >> 3] |= (unsigned char)(1 << (i & 7));
	return true;
}

int CSqRegexp::parseClass()
{
	SClass set;
	memset(set.bits, 0, sizeof(set.bits));
	bool negate = false;
	if (!atEnd() && peek() == '^')
	{
		negate = true;
		++Pos;
	}
	// "[]" and "[^]" are rejected, so ']' can never be the first member.
	if (!atEnd() && peek() == ']')
	{
		fail("empty class");
		return -1;
	}
	while (true)
	{
		if (atEnd())
		{
			fail("letter expected");
			return -1;
		}
		char c = peek();
		++Pos;
		if (c == ']')
			break;
		if (c == '\\')
		{
			if (atEnd())
			{
				fail("unfinished escape");
				return -1;
			}
			if (parseEscapeIntoClass(set))
				continue;
			// A plain escape inside brackets adds one character: \] adds ']' and \n adds a
			// newline.
			c = escapedChar(peek());
			++Pos;
		}
		unsigned char low = (unsigned char)c;
		unsigned char high = low;
		// A range whose upper end would be the closing ']', as in "[a-]", is rejected rather than
		// taking '-' literally.
		if (Pos + 1 < Length && peek() == '-' && Pattern[Pos + 1] == ']')
		{
			fail("invalid range");
			return -1;
		}
		if (Pos + 1 < Length && peek() == '-')
		{
			++Pos;
			char d = peek();
			++Pos;
			if (d == '\\')
			{
				if (atEnd() || isClassEscape(peek()))
				{
					fail("invalid range");
					return -1;
				}
				d = escapedChar(peek());
				++Pos;
			}
			high = (unsigned char)d;
			// "[z-a]" fails; "[a-c]" sets the bits for 97 through 99.
			if (high < low)
			{
				fail("invalid range");
				return -1;
			}
		}
		// Byte i lives in bits[i >> 3] at bit i & 7: for example, 'a' (97) is bit 1 of bits[12].
		for (int i = low; i <= high; ++i)
			set.bits[i >> 3] |= (unsigned char)(1 << (i & 7));
	}
	if (negate)
		for (unsigned char& b : set.bits)
			b = (unsigned char)~b;
	return addNode(ENT_CLASS, addClass(set));
}

CSqRegexp::EResult CSqRegexp::match(const char* subject, int length)
{
	Subject = (const unsigned char*)subject;
	SubjectLength = length < 0 ? 0 : length;
	return run(0, true);
}

CSqRegexp::EResult CSqRegexp::search(const char* subject, int length, int start)
{
	Subject = (const unsigned char*)subject;
	SubjectLength = length < 0 ? 0 : length;
	if (start < 0 || start > SubjectLength)
		return ER_NO_MATCH;
	return run(start, false);
}

CSqRegexp::SCapture CSqRegexp::getCapture(int i) const
{
	if (i < 0 || i >= (int)Captures.size())
		return SCapture{-1, -1};
	return Captures[i];
}

CSqRegexp::EResult CSqRegexp::run(int start, bool wholeSubject)
{
	if (!isValid() || NeverMatches)
		return ER_NO_MATCH;
	const SCapture none = {-1, -1};
	SubjectStart = start;
	Depth = 0;
	Steps = 0;
	Aborted = false;
	// match tries only p == start and later demands end == SubjectLength. search tries every p
	// below SubjectLength and returns at the first p where any end is found.
	for (int p = start; wholeSubject ? p == start : p < SubjectLength; ++p)
	{
		// Captures and the trail are reset at each start position, so an earlier failed attempt
		// leaves nothing behind.
		Captures.assign(GroupCount, none);
		Trail.clear();
		int end = matchExpression(Root, p, nullptr);
		// Once aborted, no later start position is tried; the caller gets ER_TOO_COMPLEX.
		if (Aborted)
			return ER_TOO_COMPLEX;
		if (end >= 0 && (!wholeSubject || end == SubjectLength))
		{
			Captures[0] = SCapture{p, end};
			return ER_MATCH;
		}
	}
	Captures.assign(GroupCount, none);
	Trail.clear();
	return ER_NO_MATCH;
}

int CSqRegexp::matchExpression(int expression, int pos, const SContinuation* after)
{
	const std::vector<int>& alternatives = Expressions[expression].alternatives;
	// Undoing to this mark restores the captures as they were before the expression started.
	size_t mark = Trail.size();
	for (int first : alternatives)
	{
		int end = matchSequence(first, pos, after);
		if (end >= 0)
			return end;
		if (Aborted)
			return -1;
		// a failed alternative must not leave partial captures behind
		undoCaptures(mark);
	}
	return -1;
}

int CSqRegexp::matchSequence(int first, int pos, const SContinuation* after)
{
	for (int n = first; n != -1 && pos >= 0; n = Nodes[n].next)
	{
		// next lives in this frame and names the following node, with after as its outer link. The
		// last node of the sequence gets after itself, so nested matchers always see the rest of
		// the whole pattern.
		SContinuation next = {Nodes[n].next, after};
		pos = matchNode(n, pos, Nodes[n].next != -1 ? &next : after);
	}
	return pos;
}

bool CSqRegexp::matchSingle(const SNode& node, int pos) const
{
	if (pos >= SubjectLength)
		return false;
	unsigned char c = Subject[pos];
	switch (node.type)
	{
	case ENT_CHAR:
		return c == node.arg;
	case ENT_ANY:
		return true;
	case ENT_CLASS:
		// Example: for c = 'a' (97) this tests bit 1 of bits[12].
		return (Classes[node.arg].bits[c >> 3] >> (c & 7)) & 1;
	default:
		return false;
	}
}

// Words are runs of non-space characters: a boundary lies between a space (or
// either end of the subject) and a non-space character.
// A white-space boundary: the start before a non-space, the end after a non-space, or a
// position whose character and the next one differ in being white space (the end of the
// subject counting as a character that is not white space).
bool CSqRegexp::isWordBoundary(int pos) const
{
	auto space = [this](int p)
	{ return p < SubjectLength && isspace((unsigned char)Subject[p]) != 0; };
	if (pos == 0 && pos < SubjectLength && !space(0))
		return true;
	if (pos == SubjectLength)
		return pos > 0 && !space(pos - 1);
	return space(pos) != space(pos + 1);
}

int CSqRegexp::matchNode(int index, int pos, const SContinuation* after)
{
	// Every node visit costs one step. Once the budget is passed, Aborted stays set and every
	// caller unwinds with -1.
	if (Aborted || ++Steps > MaxSteps)
	{
		Aborted = true;
		return -1;
	}
	const SNode& node = Nodes[index];
	switch (node.type)
	{
	case ENT_CHAR:
	case ENT_ANY:
	case ENT_CLASS:
		return matchSingle(node, pos) ? pos + 1 : -1;
	case ENT_BOL:
		return pos == SubjectStart ? pos : -1;
	case ENT_EOL:
		return pos == SubjectLength ? pos : -1;
	case ENT_WORD_BOUNDARY:
		return isWordBoundary(pos) ? pos : -1;
	case ENT_NOT_WORD_BOUNDARY:
		return isWordBoundary(pos) ? -1 : pos;
	case ENT_GROUP:
	{
		// Depth counts group nesting together with canMatchAt lookaheads, which bounds the
		// recursion.
		if (++Depth > MaxDepth)
		{
			Aborted = true;
			return -1;
		}
		int end = matchExpression(node.arg, pos, after);
		--Depth;
		// A capture is recorded only after the group has matched, and setCapture logs the old
		// value so matchExpression can undo it.
		if (end >= 0 && node.arg2 >= 0)
			setCapture(node.arg2, pos, end);
		return end;
	}
	case ENT_REPEAT:
		return matchRepeat(node, pos, after);
	}
	return -1;
}

int CSqRegexp::matchRepeat(const SNode& node, int pos, const SContinuation* after)
{
	const int minCount = node.arg2;
	const int maxCount = node.arg3;
	// The element after the repetition serves as its stop test, except when it
	// is itself optional: then the repetition takes all it can.
	bool useStopTest = after != nullptr;
	if (useStopTest)
	{
		const SNode& next = Nodes[after->node];
		// A following repeat with minimum 0 (as from x* or x?) can match anywhere, so it would
		// stop this repetition at once.
		if (next.type == ENT_REPEAT && next.arg2 == 0)
			useStopTest = false;
	}
	// a group repeated keeps the capture of its first iteration
	const SNode& atom = Nodes[node.arg];
	int group = atom.type == ENT_GROUP ? atom.arg2 : -1;
	SCapture first{-1, -1};
	int count = 0;
	while (maxCount < 0 || count < maxCount)
	{
		// "a*b" on "aab" takes both 'a's and stops at 2, where 'b' matches. With "a*a", match on
		// "aa" stops at 0 because the next 'a' already matches there; the whole-subject test then
		// rejects end 1, and nothing is retried.
		if (count >= minCount && useStopTest && canMatchAt(after, pos))
			break;
		if (Aborted)
			return -1;
		int end = matchNode(node.arg, pos, after);
		if (end < 0)
			break;
		// The first iteration's capture is saved so later iterations cannot replace it for good.
		if (count == 0 && group >= 0)
			first = Captures[group];
		++count;
		if (end == pos)
		{
			// an empty repetition would repeat forever without moving
			if (count < minCount)
				count = minCount;
			break;
		}
		pos = end;
	}
	if (Aborted || count < minCount)
		return -1;
	// The first iteration's capture is restored through setCapture, so a later undo can roll it
	// back as well.
	if (count > 1 && group >= 0)
		setCapture(group, first.begin, first.end);
	return pos;
}

void CSqRegexp::setCapture(int group, int begin, int end)
{
	// The trail is bounded; overflowing it aborts the match instead of growing memory further.
	if (Trail.size() >= MaxTrail)
	{
		Aborted = true;
		return;
	}
	Trail.push_back(STrailEntry{group, Captures[group]});
	Captures[group] = SCapture{begin, end};
}

void CSqRegexp::undoCaptures(size_t mark)
{
	while (Trail.size() > mark)
	{
		Captures[Trail.back().group] = Trail.back().previous;
		Trail.pop_back();
	}
}

bool CSqRegexp::canMatchAt(const SContinuation* next, int pos)
{
	if (++Depth > MaxDepth)
	{
		Aborted = true;
		return false;
	}
	size_t mark = Trail.size();
	const SNode& node = Nodes[next->node];
	SContinuation following = {node.next, next->outer};
	// Tries only the next element, with the rest as its continuation, and then discards any
	// captures it set; the result only says whether that element can start at pos.
	int end = matchNode(next->node, pos, node.next != -1 ? &following : next->outer);
	undoCaptures(mark);
	--Depth;
	return end >= 0;
}
