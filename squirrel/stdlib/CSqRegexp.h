// Regular expressions of the script string library.
//
// A pattern is compiled once into a small node graph and then matched by a
// recursive matcher without general backtracking: a repeated element stops
// repeating, once its minimum count is reached, as soon as the element that
// follows it can match; alternatives are tried left to right and the first one
// whose sequence matches wins. Matching is bounded in recursion depth and in
// work, so no pattern and subject can exhaust the stack or hang the caller.
#ifndef C_SQ_REGEXP_H_INCLUDED
#define C_SQ_REGEXP_H_INCLUDED

#include <cstddef>
#include <vector>

class CSqRegexp
{
public:
	// Outcome of a match or search.
	enum EResult
	{
		ER_NO_MATCH = 0,
		ER_MATCH,
		// the matcher gave up (recursion depth or work budget exhausted)
		ER_TOO_COMPLEX
	};

	// One captured range: begin is -1 when the group did not take part.
	struct SCapture
	{
		int begin;
		int end;
	};

	// Compiles the pattern (bytes, may contain zero bytes). On failure
	// isValid() is false and getError() tells why.
	CSqRegexp(const char* pattern, int length);

	bool isValid() const { return Error == nullptr; }
	// A fixed message text, or null when the pattern compiled.
	const char* getError() const { return Error; }

	// Number of groups, including group 0 (the whole match).
	int getGroupCount() const { return GroupCount; }

	// Whole-subject match.
	EResult match(const char* subject, int length);

	// First match starting at or after start; start counts as the subject start
	// for '^'. An empty remainder never matches.
	EResult search(const char* subject, int length, int start);

	// Capture of group i after a successful match or search.
	SCapture getCapture(int i) const;

	// Limits of the matcher; public so tests can reason about them.
	static const int MaxDepth = 400;
	static const long MaxSteps = 30000000;
	// capture changes remembered for rolling back failed attempts
	static const size_t MaxTrail = 1000000;

private:
	enum ENodeType
	{
		ENT_CHAR,
		ENT_ANY,
		ENT_CLASS,
		ENT_BOL,
		ENT_EOL,
		ENT_WORD_BOUNDARY,
		ENT_NOT_WORD_BOUNDARY,
		ENT_GROUP,
		ENT_REPEAT
	};

	struct SNode
	{
		ENodeType type;
		// next element of the same sequence, -1 at its end
		int next;
		// ENT_CHAR: the byte; ENT_CLASS: index into Classes;
		// ENT_GROUP: index into Expressions; ENT_REPEAT: the repeated node
		int arg;
		// ENT_GROUP: capture slot or -1; ENT_REPEAT: minimum count
		int arg2;
		// ENT_REPEAT: maximum count, -1 for unbounded
		int arg3;
	};

	// An alternation: the first node of each alternative, -1 for an empty one.
	struct SExpression
	{
		std::vector<int> alternatives;
	};

	// 256-bit membership set of a character class.
	struct SClass
	{
		unsigned char bits[32];
	};

	// Undo record of a capture change, so failed attempts can be rolled back.
	struct STrailEntry
	{
		int group;
		SCapture previous;
	};

	// Continuation of the sequence being matched: the next element and the
	// continuation that applies once that element's own sequence ends.
	struct SContinuation
	{
		int node;
		const SContinuation* outer;
	};

	// compiler
	int parseExpression(int depth);
	int parseSequence(int depth);
	int parseElement(int depth);
	int parseAtom(int depth);
	bool parseCount(int& minCount, int& maxCount);
	int parseNumber();
	int parseClass();
	bool parseEscapeIntoClass(SClass& set);
	bool atEnd() const { return Pos >= Length; }
	char peek() const { return Pattern[Pos]; }
	int addNode(ENodeType type, int arg = 0, int arg2 = 0, int arg3 = 0);
	int addClass(const SClass& set);
	bool fail(const char* message);

	// matcher
	EResult run(int start, bool wholeSubject);
	int matchExpression(int expression, int pos, const SContinuation* after);
	int matchSequence(int first, int pos, const SContinuation* after);
	int matchNode(int node, int pos, const SContinuation* after);
	int matchRepeat(const SNode& node, int pos, const SContinuation* after);
	bool canMatchAt(const SContinuation* next, int pos);
	bool matchSingle(const SNode& node, int pos) const;
	bool isWordBoundary(int pos) const;
	void setCapture(int group, int begin, int end);
	void undoCaptures(size_t mark);

	std::vector<SNode> Nodes;
	std::vector<SExpression> Expressions;
	std::vector<SClass> Classes;
	int Root;
	int GroupCount;
	const char* Error;
	bool NeverMatches = false; // a lazy quantifier was written

	const char* Pattern;
	int Length;
	int Pos;

	const unsigned char* Subject;
	int SubjectLength;
	int SubjectStart;
	int Depth;
	long Steps;
	bool Aborted;
	std::vector<SCapture> Captures;
	std::vector<STrailEntry> Trail;
};

#endif
