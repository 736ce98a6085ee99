// The program's variables: every conversion between text, integer and float, the kind
// flags, copying, and the player's list of variables.
#include "actions/CDravelVariable.h"
#include "runtime/CVariableStore.h"

#include <climits>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using namespace irr;

namespace
{
//! How a case stores its value.
enum EStored
{
	StoredText,
	StoredInt,
	StoredFloat
};

// One row of the conversion table: which kind the variable is set as, the value for that kind, and
// what each of the three getters must then return.
struct SConversion
{
	// Shown by SCOPED_TRACE, so a failing expectation names its row.
	const char* Label;
	// Selects which one of Text, Int and Float makeVariable uses; the other two are placeholders
	// in the table.
	EStored Stored;
	std::string Text;
	s32 Int;
	f32 Float;
	//! Expected integer, float and text readings.
	s32 AsInt;
	f32 AsFloat;
	// Points into the caller's storage; the rows built from longFraction and tinyFraction borrow
	// those strings, so the strings must outlive the table.
	const char* AsText;
};

// Returns a variable holding one reference, which the caller must drop.
CDravelVariable* makeVariable(const SConversion& c)
{
	CDravelVariable* variable = new CDravelVariable();
	if (c.Stored == StoredText)
		variable->setValueAsString(c.Text.c_str());
	else if (c.Stored == StoredInt)
		variable->setValueAsInt(c.Int);
	else
		variable->setValueAsFloat(c.Float);
	return variable;
}

const f32 Infinity = std::numeric_limits<f32>::infinity();
} // namespace

TEST(Variables, EveryConversionOfTheTable)
{
	// Fifty nines after the point; the table expects this text to read as the float 1 and the
	// integer 0, so the float reading rounds up while the integer reading stops at the point.
	const std::string longFraction = "0." + std::string(50, '9');
	// This is 1e-61, far below the smallest float, so the table expects it to read as 0.
	const std::string tinyFraction = "0." + std::string(60, '0') + "1";
	const SConversion cases[] = {
	    // Text: integers the C runtime's way, floats the engine's fast way.
	    {"plain", StoredText, "12", 0, 0, 12, 12.f, "12"},
	    {"digits then letters", StoredText, "12abc", 0, 0, 12, 12.f, "12abc"},
	    {"leading blank", StoredText, " 7", 0, 0, 7, 0.f, " 7"},
	    {"leading tab and newline", StoredText, "\t\n-42", 0, 0, -42, 0.f, "\t\n-42"},
	    {"leading plus", StoredText, "+5", 0, 0, 5, 0.f, "+5"},
	    {"negative with fraction and exponent", StoredText, "-3.5e1x", 0, 0, -3, -35.f, "-3.5e1x"},
	    {"capital exponent", StoredText, "2E3", 0, 0, 2, 2000.f, "2E3"},
	    {"negative exponent", StoredText, "1e-2", 0, 0, 1, 0.01f, "1e-2"},
	    {"exponent without digits", StoredText, "1e", 0, 0, 1, 1.f, "1e"},
	    {"fraction only", StoredText, ".5", 0, 0, 0, 0.5f, ".5"},
	    {"point without fraction", StoredText, "5.", 0, 0, 5, 5.f, "5."},
	    {"sign only", StoredText, "-", 0, 0, 0, -0.f, "-"},
	    {"letters", StoredText, "abc", 0, 0, 0, 0.f, "abc"},
	    {"empty", StoredText, "", 0, 0, 0, 0.f, ""},
	    {"integer overflow saturates", StoredText, "99999999999", 0, 0, INT_MAX, 1e11f,
	     "99999999999"},
	    {"negative overflow saturates", StoredText, "-99999999999", 0, 0, INT_MIN, -1e11f,
	     "-99999999999"},
	    {"float overflow", StoredText, "3.4e39", 0, 0, 3, Infinity, "3.4e39"},
	    {"zero with a huge exponent", StoredText, "0e99999999999", 0, 0, 0, 0.f, "0e99999999999"},
	    {"fifty nines after the point", StoredText, longFraction, 0, 0, 0, 1.f,
	     longFraction.c_str()},
	    {"far below the float range", StoredText, tinyFraction, 0, 0, 0, 0.f, tinyFraction.c_str()},
	    // Integers.
	    {"integer", StoredInt, "", 5, 0, 5, 5.f, "5"},
	    {"negative integer", StoredInt, "", -12, 0, -12, -12.f, "-12"},
	    {"smallest integer", StoredInt, "", INT_MIN, 0, INT_MIN, -2147483648.f, "-2147483648"},
	    // Floats: whole numbers without decimals, others with six.
	    {"half", StoredFloat, "", 0, 2.5f, 2, 2.5f, "2.500000"},
	    {"negative half", StoredFloat, "", 0, -2.5f, -2, -2.5f, "-2.500000"},
	    {"whole", StoredFloat, "", 0, 3.f, 3, 3.f, "3"},
	    {"negative whole", StoredFloat, "", 0, -2.f, -2, -2.f, "-2"},
	    {"negative zero", StoredFloat, "", 0, -0.f, 0, -0.f, "0"},
	    {"tenth", StoredFloat, "", 0, 0.1f, 0, 0.1f, "0.100000"},
	    {"just below a whole number", StoredFloat, "", 0, std::nextafter(3.f, 0.f), 2,
	     std::nextafter(3.f, 0.f), "3.000000"},
	    {"fraction within the tolerance", StoredFloat, "", 0, 0.0000005f, 0, 0.0000005f, "0"},
	    {"beyond the integer range", StoredFloat, "", 0, 1e30f, INT_MAX, 1e30f,
	     "1000000015047466219876688855040"},
	    {"far below the integer range", StoredFloat, "", 0, -1e30f, INT_MIN, -1e30f,
	     "-1000000015047466219876688855040"},
	    {"infinity", StoredFloat, "", 0, Infinity, INT_MAX, Infinity, "inf"},
	};
	// Each row gets a fresh variable, so no row sees state left by an earlier one.
	for (const SConversion& c : cases)
	{
		SCOPED_TRACE(c.Label);
		CDravelVariable* variable = makeVariable(c);
		// Exactly one of the three kind flags is true, and it is the kind the row stored.
		EXPECT_EQ(c.Stored == StoredText, variable->isString());
		EXPECT_EQ(c.Stored == StoredInt, variable->isInt());
		EXPECT_EQ(c.Stored == StoredFloat, variable->isFloat());
		EXPECT_EQ(c.AsInt, variable->getValueAsInt());
		// Infinite expectations are compared exactly; finite ones within a few units in the last
		// place.
		if (std::isinf(c.AsFloat))
			EXPECT_EQ(c.AsFloat, variable->getValueAsFloat());
		else
			EXPECT_FLOAT_EQ(c.AsFloat, variable->getValueAsFloat());
		// EXPECT_FLOAT_EQ treats -0 and 0 as equal, so the sign is checked on its own: the text
		// "-" must read as -0, and the float -0 must keep its sign even though its text is "0".
		EXPECT_EQ(std::signbit(c.AsFloat), std::signbit(variable->getValueAsFloat()));
		EXPECT_STREQ(c.AsText, variable->getValueAsString());
		// Reading the text of a number does not change its kind.
		EXPECT_EQ(c.Stored == StoredText, variable->isString());
		variable->drop();
	}
}

TEST(Variables, TextOfFloatsIgnoresTheUsersDecimalMark)
{
	// The player takes the user's locale; a locale with a decimal comma must not change
	// the text. Without one installed, one is built for the test.
	const std::string before = setlocale(LC_NUMERIC, 0);
	// The process id keeps the folder name apart from any other run of the test.
	const std::string folder = testing::TempDir() + "tenvara_locale_" + std::to_string(getpid());
	bool found = setlocale(LC_NUMERIC, "de_DE.UTF-8") != 0;
	const std::string build =
	    "localedef -i de_DE -f UTF-8 " + folder + "/de_DE.UTF-8 > /dev/null 2>&1";
	// A locale is built only when none is installed, and only into a folder that did not exist
	// before; a failing mkdir or localedef leaves found false.
	if (!found && mkdir(folder.c_str(), 0700) == 0 && system(build.c_str()) == 0)
	{
		// LOCPATH makes setlocale look for the locale in the folder just built.
		setenv("LOCPATH", folder.c_str(), 1);
		found = setlocale(LC_NUMERIC, "de_DE.UTF-8") != 0;
	}
	// The results are kept and checked only after the locale is restored, so a failing check
	// cannot leave the comma locale in place for later tests.
	std::string text;
	f32 parsed = 0.f;
	if (found)
	{
		CDravelVariable* variable = new CDravelVariable();
		variable->setValueAsFloat(2.5f);
		text = variable->getValueAsString();
		variable->setValueAsString("1.5");
		parsed = variable->getValueAsFloat();
		variable->drop();
	}
	setlocale(LC_NUMERIC, before.c_str());
	unsetenv("LOCPATH");
	// rm -rf succeeds even when the folder was never made, so this holds on every path.
	EXPECT_EQ(0, system(("rm -rf " + folder).c_str()));
	// The skip comes after the cleanup so that the cleanup always runs.
	if (!found)
		GTEST_SKIP() << "no locale with a decimal comma could be made";
	EXPECT_EQ("2.500000", text);
	EXPECT_FLOAT_EQ(1.5f, parsed);
}

TEST(Variables, NotANumberReadsAsZeroAndNeverAsAWholeNumber)
{
	CDravelVariable* variable = new CDravelVariable();
	variable->setValueAsFloat(std::numeric_limits<f32>::quiet_NaN());
	EXPECT_EQ(0, variable->getValueAsInt());
	// Only "nan" is searched for, so the text may carry a sign before it.
	EXPECT_NE(nullptr, std::strstr(variable->getValueAsString(), "nan"));
	variable->drop();
}

TEST(Variables, ANewVariableIsTheIntegerZeroWithoutAName)
{
	CDravelVariable* variable = new CDravelVariable();
	EXPECT_STREQ("", variable->getName());
	EXPECT_TRUE(variable->isInt());
	EXPECT_EQ(0, variable->getValueAsInt());
	EXPECT_EQ(0.f, variable->getValueAsFloat());
	EXPECT_STREQ("0", variable->getValueAsString());
	// A null name reads back as the empty name.
	variable->setName(0);
	EXPECT_STREQ("", variable->getName());
	// A null text still switches the kind to text, with an empty value.
	variable->setValueAsString(0);
	EXPECT_TRUE(variable->isString());
	EXPECT_STREQ("", variable->getValueAsString());
	variable->drop();
}

TEST(Variables, EachSetterChangesTheKindAndTheTextFollows)
{
	CDravelVariable* variable = new CDravelVariable();
	variable->setValueAsInt(5);
	variable->setValueAsFloat(0.5f);
	EXPECT_TRUE(variable->isFloat());
	EXPECT_STREQ("0.500000", variable->getValueAsString());
	variable->setValueAsInt(5);
	EXPECT_TRUE(variable->isInt());
	EXPECT_STREQ("5", variable->getValueAsString());
	// Reading text that holds "7.25" gives 7 as an integer and 7.25 as a float.
	variable->setValueAsString("7.25");
	EXPECT_EQ(7, variable->getValueAsInt());
	EXPECT_FLOAT_EQ(7.25f, variable->getValueAsFloat());
	variable->drop();
}

TEST(Variables, CopyTakesKindAndValuesButKeepsTheName)
{
	CDravelVariable* source = new CDravelVariable();
	source->setName("source");
	CDravelVariable* target = new CDravelVariable();
	target->setName("target");

	const struct
	{
		// Each row's setter is a lambda without captures, which converts to this plain function
		// pointer.
		void (*Set)(CDravelVariable*);
		bool String, Int, Float;
		const char* Text;
	} cases[] = {
	    {[](CDravelVariable* v) { v->setValueAsString("abc"); }, true, false, false, "abc"},
	    {[](CDravelVariable* v) { v->setValueAsInt(-4); }, false, true, false, "-4"},
	    {[](CDravelVariable* v) { v->setValueAsFloat(1.5f); }, false, false, true, "1.500000"},
	};
	for (const auto& c : cases)
	{
		// The source keeps the kind from the previous row until this setter replaces it, so each
		// row also checks that the copy takes on a new kind.
		c.Set(source);
		target->copyFrom(source);
		EXPECT_STREQ("target", target->getName());
		EXPECT_EQ(c.String, target->isString());
		EXPECT_EQ(c.Int, target->isInt());
		EXPECT_EQ(c.Float, target->isFloat());
		EXPECT_STREQ(c.Text, target->getValueAsString());
	}
	// Copying from null and copying from itself must both leave the last value, the float 1.5, in
	// place.
	target->copyFrom(0);
	target->copyFrom(target);
	EXPECT_STREQ("1.500000", target->getValueAsString());
	source->drop();
	target->drop();
}

TEST(Variables, TheListFindsByNameCreatesOnRequestAndKeepsOrder)
{
	CVariableStore store;
	EXPECT_EQ(nullptr, store.getVariable("a", false));
	EXPECT_EQ(0u, store.getCount());
	ITNVariable* a = store.getVariable("a", true);
	ITNVariable* empty = store.getVariable("", true);
	ASSERT_NE(nullptr, a);
	ASSERT_NE(nullptr, empty);
	EXPECT_NE(a, empty) << "the empty name is a name of its own";
	// The lookup ignores case: "A" finds the variable named "a", and although the create flag is
	// set, the count stays at 2.
	EXPECT_EQ(a, store.getVariable("A", true));
	EXPECT_EQ(empty, store.getVariable("", false));
	EXPECT_EQ(nullptr, store.getVariable("ab", false)) << "a prefix is not the name";
	EXPECT_EQ(2u, store.getCount());
	// A count of 1 means the list keeps the only reference and the caller must not drop the
	// pointer it gets back.
	EXPECT_EQ(1, a->getReferenceCount()) << "the list holds the only reference";
	// After clear the pointers a and empty must no longer be used.
	store.clear();
	EXPECT_EQ(0u, store.getCount());
	EXPECT_EQ(nullptr, store.getVariable("a", false));
}
