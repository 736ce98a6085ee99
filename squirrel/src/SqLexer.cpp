/*
 * Turns characters from a read callback into tokens, keeping one character of lookahead in cur.
 * readChar advances cur and counts columns. lex skips whitespace and comments, then matches the
 * longest operator, a string, a number or a word; the helpers leave cur on the first character
 * after what they consumed. next stores the kind in tok, the text or value in sval, ival or fval,
 * and the start position in tokLine and tokColumn. Errors throw CompileError through error, which
 * never returns.
 */
#include "SqLexer.h"

#include <cctype>
#include <cstdlib>
#include <unordered_map>

namespace tsq
{

Lexer::Lexer(TsqLexReadFn readfn, void* up) : readfn(readfn), up(up)
{
	// Reads the first character into cur. readChar has already advanced column, so column is reset
	// to make that character column 1.
	readChar();
	column = 1;
}

void Lexer::error(const std::string& msg)
{
	throw CompileError{msg};
}

void Lexer::readChar()
{
	// A 0 from the callback ends the input (lex returns EOF on cur 0). Other values are folded
	// into 0..255, the range the ctype functions accept.
	TsqInteger c = readfn(up);
	cur = (int)(unsigned char)c;
	if (c == 0)
		cur = 0;
	// column counts the characters read on the current line, so it stays one past cur;
	// compileChunk subtracts 1 when it reports an error position.
	++column;
}

int Lexer::keyword(const std::string& s)
{
	// Matching is exact and case-sensitive; any other word is an identifier.
	static const std::unordered_map<std::string, int> words = {
	    {"break", TK_BREAK},
	    {"case", TK_CASE},
	    {"catch", TK_CATCH},
	    {"class", TK_CLASS},
	    {"clone", TK_CLONE},
	    {"const", TK_CONST},
	    {"constructor", TK_CONSTRUCTOR},
	    {"continue", TK_CONTINUE},
	    {"default", TK_DEFAULT},
	    {"delegate", TK_DELEGATE},
	    {"delete", TK_DELETE},
	    {"do", TK_DO},
	    {"else", TK_ELSE},
	    {"enum", TK_ENUM},
	    {"extends", TK_EXTENDS},
	    {"false", TK_FALSE},
	    {"for", TK_FOR},
	    {"foreach", TK_FOREACH},
	    {"function", TK_FUNCTION},
	    {"if", TK_IF},
	    {"in", TK_IN},
	    {"instanceof", TK_INSTANCEOF},
	    {"local", TK_LOCAL},
	    {"null", TK_NULL},
	    {"parent", TK_PARENT},
	    {"resume", TK_RESUME},
	    {"return", TK_RETURN},
	    {"static", TK_STATIC},
	    {"switch", TK_SWITCH},
	    {"this", TK_THIS},
	    {"throw", TK_THROW},
	    {"true", TK_TRUE},
	    {"try", TK_TRY},
	    {"typeof", TK_TYPEOF},
	    {"vargc", TK_VARGC},
	    {"vargv", TK_VARGV},
	    {"while", TK_WHILE},
	    {"yield", TK_YIELD},
	};
	auto it = words.find(s);
	return it == words.end() ? TK_IDENTIFIER : it->second;
}

const char* Lexer::tokenText(int tok)
{
	// Single-character tokens are written into this shared static buffer, which the next such call
	// overwrites.
	static char single[2];
	switch (tok)
	{
	case TK_EOF:
		return "EOF";
	case TK_IDENTIFIER:
		return "IDENTIFIER";
	case TK_STRING_LITERAL:
		return "STRING_LITERAL";
	case TK_INTEGER:
		return "INTEGER";
	case TK_FLOAT:
		return "FLOAT";
	case TK_EQ:
		return "==";
	case TK_NE:
		return "!=";
	case TK_LE:
		return "<=";
	case TK_GE:
		return ">=";
	case TK_AND:
		return "&&";
	case TK_OR:
		return "||";
	case TK_NEWSLOT:
		return "<-";
	case TK_PLUSEQ:
		return "+=";
	case TK_MINUSEQ:
		return "-=";
	case TK_MULEQ:
		return "*=";
	case TK_DIVEQ:
		return "/=";
	case TK_MODEQ:
		return "%=";
	case TK_PLUSPLUS:
		return "++";
	case TK_MINUSMINUS:
		return "--";
	case TK_SHIFTL:
		return "<<";
	case TK_SHIFTR:
		return ">>";
	case TK_USHIFTR:
		return ">>>";
	case TK_DOUBLE_COLON:
		return "::";
	case TK_VARPARAMS:
		return "...";
	case TK_ATTR_OPEN:
		return "</";
	case TK_ATTR_CLOSE:
		return "/>";
	case TK_3WAYCMP:
		return "<=>";
	case TK_BREAK:
		return "break";
	case TK_CASE:
		return "case";
	case TK_CATCH:
		return "catch";
	case TK_CLASS:
		return "class";
	case TK_CLONE:
		return "clone";
	case TK_CONST:
		return "const";
	case TK_CONSTRUCTOR:
		return "constructor";
	case TK_CONTINUE:
		return "continue";
	case TK_DEFAULT:
		return "default";
	case TK_DELEGATE:
		return "delegate";
	case TK_DELETE:
		return "delete";
	case TK_DO:
		return "do";
	case TK_ELSE:
		return "else";
	case TK_ENUM:
		return "enum";
	case TK_EXTENDS:
		return "extends";
	case TK_FALSE:
		return "false";
	case TK_FOR:
		return "for";
	case TK_FOREACH:
		return "foreach";
	case TK_FUNCTION:
		return "function";
	case TK_IF:
		return "if";
	case TK_IN:
		return "in";
	case TK_INSTANCEOF:
		return "instanceof";
	case TK_LOCAL:
		return "local";
	case TK_NULL:
		return "null";
	case TK_PARENT:
		return "parent";
	case TK_RESUME:
		return "resume";
	case TK_RETURN:
		return "return";
	case TK_STATIC:
		return "static";
	case TK_SWITCH:
		return "switch";
	case TK_THIS:
		return "this";
	case TK_THROW:
		return "throw";
	case TK_TRUE:
		return "true";
	case TK_TRY:
		return "try";
	case TK_TYPEOF:
		return "typeof";
	case TK_VARGC:
		return "vargc";
	case TK_VARGV:
		return "vargv";
	case TK_WHILE:
		return "while";
	case TK_YIELD:
		return "yield";
	default:
		single[0] = (char)tok;
		single[1] = 0;
		return single;
	}
}

int Lexer::next()
{
	prevTok = tok;
	// The flag is cleared before lexing, so only newlines skipped just before this token set it.
	newlineBefore = false;
	tok = lex();
	return tok;
}

void Lexer::blockComment()
{
	for (;;)
	{
		if (cur == 0)
			error("missing \"*/\" in comment");
		if (cur == '*')
		{
			readChar();
			if (cur == '/')
			{
				readChar();
				return;
			}
			continue;
		}
		if (cur == '\n')
		{
			++line;
			// column 0 becomes 1 when the next readChar moves onto the next line's first
			// character.
			column = 0;
		}
		readChar();
	}
}

int Lexer::lex()
{
	for (;;)
	{
		// The start position is taken on every pass, so whitespace and comments skipped before a
		// token do not count.
		tokLine = line;
		tokColumn = column;
		switch (cur)
		{
		case 0:
			return TK_EOF;
		case '\n':
			++line;
			newlineBefore = true;
			readChar();
			// readChar has already stepped onto the next line's first character, which is column
			// 1.
			column = 1;
			continue;
		case ' ':
		case '\t':
		case '\r':
			readChar();
			continue;
		case '#':
			// The newline is left in cur, so line counting and newlineBefore are handled by the
			// '\n' case.
			while (cur != '\n' && cur != 0)
				readChar();
			continue;
		case '/':
			readChar();
			if (cur == '*')
			{
				readChar();
				blockComment();
				continue;
			}
			if (cur == '/')
			{
				while (cur != '\n' && cur != 0)
					readChar();
				continue;
			}
			if (cur == '=')
			{
				readChar();
				return TK_DIVEQ;
			}
			if (cur == '>')
			{
				readChar();
				return TK_ATTR_CLOSE;
			}
			return '/';
		case '=':
			readChar();
			if (cur == '=')
			{
				readChar();
				return TK_EQ;
			}
			return '=';
		case '<':
			readChar();
			// After "<=" one more character is read, so "<=>" is recognized before "<=".
			if (cur == '=')
			{
				readChar();
				if (cur == '>')
				{
					readChar();
					return TK_3WAYCMP;
				}
				return TK_LE;
			}
			if (cur == '-')
			{
				readChar();
				return TK_NEWSLOT;
			}
			if (cur == '<')
			{
				readChar();
				return TK_SHIFTL;
			}
			if (cur == '/')
			{
				readChar();
				return TK_ATTR_OPEN;
			}
			return '<';
		case '>':
			readChar();
			if (cur == '=')
			{
				readChar();
				return TK_GE;
			}
			if (cur == '>')
			{
				readChar();
				if (cur == '>')
				{
					readChar();
					return TK_USHIFTR;
				}
				return TK_SHIFTR;
			}
			return '>';
		case '!':
			readChar();
			if (cur == '=')
			{
				readChar();
				return TK_NE;
			}
			return '!';
		case '@':
			readChar();
			// '@' starts a verbatim string only when '"' follows it immediately.
			if (cur != '"')
				return '@';
			readString('"', true);
			return TK_STRING_LITERAL;
		case '"':
		case '\'':
		{
			int delim = cur;
			readString(delim, false);
			// A single-quoted literal is a character constant of exactly one character, given as
			// its signed char value; 'A' gives 65.
			if (delim == '\'')
			{
				if (sval.empty())
					error("empty constant");
				if (sval.size() > 1)
					error("constant too long");
				ival = (TsqInteger)(signed char)sval[0];
				return TK_INTEGER;
			}
			return TK_STRING_LITERAL;
		}
		case '{':
		case '}':
		case '(':
		case ')':
		case '[':
		case ']':
		case ';':
		case ',':
		case '?':
		case '^':
		case '~':
		{
			int c = cur;
			readChar();
			return c;
		}
		case '.':
			readChar();
			// ".." is an error; only "." and "..." are tokens.
			if (cur != '.')
				return '.';
			readChar();
			if (cur != '.')
				error("invalid token '..'");
			readChar();
			return TK_VARPARAMS;
		case '&':
			readChar();
			if (cur == '&')
			{
				readChar();
				return TK_AND;
			}
			return '&';
		case '|':
			readChar();
			if (cur == '|')
			{
				readChar();
				return TK_OR;
			}
			return '|';
		case ':':
			readChar();
			if (cur == ':')
			{
				readChar();
				return TK_DOUBLE_COLON;
			}
			return ':';
		case '*':
			readChar();
			if (cur == '=')
			{
				readChar();
				return TK_MULEQ;
			}
			return '*';
		case '%':
			readChar();
			if (cur == '=')
			{
				readChar();
				return TK_MODEQ;
			}
			return '%';
		case '-':
			readChar();
			if (cur == '=')
			{
				readChar();
				return TK_MINUSEQ;
			}
			if (cur == '-')
			{
				readChar();
				return TK_MINUSMINUS;
			}
			return '-';
		case '+':
			readChar();
			if (cur == '=')
			{
				readChar();
				return TK_PLUSEQ;
			}
			if (cur == '+')
			{
				readChar();
				return TK_PLUSPLUS;
			}
			return '+';
		default:
			if (isdigit(cur))
			{
				readNumber();
				// readNumber sets tok itself, and the same value is returned so that next stores
				// it again.
				return tok;
			}
			if (isalpha(cur) || cur == '_')
			{
				sval.clear();
				while (isalnum(cur) || cur == '_')
				{
					sval.push_back((char)cur);
					readChar();
				}
				return keyword(sval);
			}
			// Any other non-control character is returned as its own one-character token.
			if (iscntrl(cur))
				error("unexpected character(control)");
			{
				int c = cur;
				readChar();
				return c;
			}
		}
	}
}

// Returns the digit's value, or -1 when c is not a hexadecimal digit; the -1 ends the hex loops.
static int hexValue(int c)
{
	if (c >= '0' && c <= '9')
		return c - '0';
	if (c >= 'a' && c <= 'f')
		return c - 'a' + 10;
	if (c >= 'A' && c <= 'F')
		return c - 'A' + 10;
	return -1;
}

void Lexer::readString(int delim, bool verbatim)
{
	sval.clear();
	readChar();
	for (;;)
	{
		if (sval.size() > MAX_LITERAL_LENGTH)
			error("string literal too long");
		if (cur == delim)
		{
			readChar();
			// In a verbatim string a doubled delimiter stands for one delimiter: @"a""b" gives
			// a"b.
			if (verbatim && cur == delim)
			{
				sval.push_back((char)delim);
				readChar();
				continue;
			}
			return;
		}
		switch (cur)
		{
		case 0:
			// error never returns, so this case does not fall into the newline case.
			error("unfinished string");
		case '\n':
			if (!verbatim)
				error("newline in a constant");
			sval.push_back('\n');
			readChar();
			// A verbatim string may span lines, so line and column are kept in step here.
			++line;
			column = 1;
			break;
		case '\\':
			if (verbatim)
			{
				sval.push_back('\\');
				readChar();
				break;
			}
			readChar();
			switch (cur)
			{
			case 'x':
			{
				readChar();
				if (hexValue(cur) < 0)
					error("hexadecimal number expected");
				unsigned v = 0;
				// One to four hex digits are consumed, so "\x41" gives 65. The continue skips the
				// readChar after the switch, because the digits have already been read.
				for (int n = 0; n < 4 && hexValue(cur) >= 0; ++n)
				{
					v = v * 16 + (unsigned)hexValue(cur);
					readChar();
				}
				sval.push_back((char)v);
				continue;
			}
			case 't':
				sval.push_back('\t');
				break;
			case 'a':
				sval.push_back('\a');
				break;
			case 'b':
				sval.push_back('\b');
				break;
			case 'n':
				sval.push_back('\n');
				break;
			case 'r':
				sval.push_back('\r');
				break;
			case 'v':
				sval.push_back('\v');
				break;
			case 'f':
				sval.push_back('\f');
				break;
			case '0':
				sval.push_back('\0');
				break;
			case '\\':
				sval.push_back('\\');
				break;
			case '"':
				sval.push_back('"');
				break;
			case '\'':
				sval.push_back('\'');
				break;
			default:
				error("unrecognised escaper char");
			}
			// Consumes the escape letter itself.
			readChar();
			break;
		default:
			sval.push_back((char)cur);
			readChar();
		}
	}
}

void Lexer::readNumber()
{
	std::string digits;
	int first = cur;
	readChar();
	// "0x" starts a hex number of at most 8 digits; "0x" with no digits gives 0.
	if (first == '0' && (cur == 'x' || cur == 'X'))
	{
		readChar();
		uint32_t v = 0;
		int n = 0;
		while (hexValue(cur) >= 0)
		{
			if (++n > 8)
				error("too many digits for an Hex number");
			v = v * 16 + (uint32_t)hexValue(cur);
			readChar();
		}
		ival = (TsqInteger)v;
		tok = TK_INTEGER;
		return;
	}
	// A leading 0 followed by an octal digit makes an octal number, so "017" gives 15. A lone "0",
	// "09" or "0.5" falls through to the decimal path.
	if (first == '0' && cur >= '0' && cur <= '7')
	{
		uint32_t v = 0;
		while (cur >= '0' && cur <= '7')
		{
			v = v * 8 + (uint32_t)(cur - '0');
			readChar();
		}
		// An 8 or 9 right after octal digits is an error rather than the start of a new token.
		if (cur == '8' || cur == '9')
			error("invalid octal number");
		ival = (TsqInteger)v;
		tok = TK_INTEGER;
		return;
	}
	digits.push_back((char)first);
	bool isFloat = false;
	while (isdigit(cur))
	{
		digits.push_back((char)cur);
		readChar();
	}
	// "1." with no fraction digits is still a float.
	if (cur == '.')
	{
		isFloat = true;
		digits.push_back('.');
		readChar();
		while (isdigit(cur))
		{
			digits.push_back((char)cur);
			readChar();
		}
	}
	if (cur == 'e' || cur == 'E')
	{
		isFloat = true;
		digits.push_back('e');
		readChar();
		if (cur == '+' || cur == '-')
		{
			digits.push_back((char)cur);
			readChar();
		}
		// An 'e' must be followed by digits, after an optional sign.
		if (!isdigit(cur))
			error("exponent expected");
		while (isdigit(cur))
		{
			digits.push_back((char)cur);
			readChar();
		}
	}
	if (isFloat)
	{
		// digits holds only the collected digits, the point and the exponent, so strtod parses the
		// whole text.
		fval = (TsqFloat)strtod(digits.c_str(), nullptr);
		tok = TK_FLOAT;
	}
	else
	{
		// A number with no point or exponent is accumulated in 32-bit unsigned arithmetic before
		// the cast.
		uint32_t v = 0;
		for (char c : digits)
			v = v * 10 + (uint32_t)(c - '0');
		ival = (TsqInteger)v;
		tok = TK_INTEGER;
	}
}

} // namespace tsq
