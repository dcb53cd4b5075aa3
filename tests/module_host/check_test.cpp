// module-host check (and render's warnings): each faulty Function text is reported at the
// column where the expression module's evaluator stops or passes something over, with the
// evaluator's own message, and shown with a caret under that column.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/case_name.h"
#include "tool_run.h"

namespace module_host_test {
namespace {

// One expected report: the 1-based column where the evaluator stopped or noted something, and the
// opening words of its message.
struct Problem {
    size_t column;
    std::string message;
};

// One report as parsed back from the tool's output: its heading line plus the two display lines
// under it.
struct ShownProblem {
    size_t column = 0;
    std::string message;
    std::string excerpt;  // the text as shown
    size_t caret = 0;     // index of the caret in its line
};

// The problems printed under `heading` ("text: ", "patch.json: instances.q.pins.Function: "):
// a line "<heading>column N: message", the text, a caret line.
std::vector<ShownProblem> shownProblems(const std::string& output, const std::string& heading) {
    std::istringstream stream(output);
    std::vector<std::string> lines;
    // getline splits on '\n' and drops the newline. A trailing newline adds no empty entry at the
    // end.
    for (std::string line; std::getline(stream, line);) lines.push_back(line);
    std::vector<ShownProblem> problems;
    const std::string start = heading + "column ";
    // `i + 2 < size` makes sure the excerpt and caret lines exist, so a heading among the last two
    // lines is never read.
    for (size_t i = 0; i + 2 < lines.size(); ++i) {
        // rfind from position 0 only tests whether the line starts with `start`. Summary lines and
        // reports under other headings are skipped.
        if (lines[i].rfind(start, 0) != 0) continue;
        ShownProblem problem;
        // The search starts after "column ", so a ": " inside the heading itself is never found.
        // For "text: column 8: the expression ends..." the column is "8" and the message begins at
        // "the".
        size_t colon = lines[i].find(": ", start.size());
        // stoul throws if the text there is not a number, and gtest reports the exception as a
        // failure.
        problem.column = std::stoul(lines[i].substr(start.size(), colon - start.size()));
        problem.message = lines[i].substr(colon + 2);
        problem.excerpt = lines[i + 1];
        // The index of the first '^' on the caret line.
        problem.caret = lines[i + 2].find('^');
        problems.push_back(problem);
    }
    return problems;
}

// Each expected problem, in order, with its message beginning as given; in a text of plain
// characters the caret stands under the character of the reported column.
void expectProblems(const std::vector<ShownProblem>& shown, const std::vector<Problem>& expected,
                    const std::string& text) {
    // ASSERT stops here on a count mismatch, because the loop indexes shown[i] by the expected
    // count.
    ASSERT_EQ(shown.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(shown[i].column, expected[i].column) << shown[i].message;
        // Only the opening of each message is compared, which lets cases such as EveryNoteInOrder
        // name a report by its first words.
        EXPECT_EQ(shown[i].message.substr(0, expected[i].message.size()), expected[i].message);
        // The caret lines up with a column only when each character is one printable ASCII byte. A
        // line feed, a zero byte or a multi-byte character would shift it, so such texts skip the
        // excerpt checks.
        bool plain =
            std::all_of(text.begin(), text.end(), [](char c) { return c >= ' ' && c <= '~'; });
        if (!plain || text.size() > 80) continue;
        // The tool shows the text indented by four spaces.
        ASSERT_EQ(shown[i].excerpt, "    " + text);
        // Removing that indent turns the caret's index into an index into `text`. For "y = 2^3^2"
        // reported at column 8, the caret is at 11 and `at` is 7, the second "^".
        size_t at = shown[i].caret - 4;
        // A caret inside the text must stand under the reported character, at index column - 1.
        if (at < text.size()) {
            EXPECT_EQ(text[at], text[expected[i].column - 1]) << "caret under the column";
            EXPECT_EQ(at, expected[i].column - 1);
        } else {
            // A caret just past the last character marks the end of the text. "y = sin(a" has 9
            // characters, reports column 10, and its caret is at index 13. Empty works the same
            // way: 0 characters, column 1, caret at index 4.
            EXPECT_EQ(expected[i].column - 1, text.size()) << "caret past the end";
        }
    }
}

// A text for check --text with every problem expected in it, in order. An empty list means the
// text is clean.
struct TextCase {
    const char* name;
    std::string text;
    std::vector<Problem> problems;
};

// A text the module cuts: 299 characters it reads ("y = a" and blanks), then "+ b" and more.
const std::string kLongText = "y = a" + std::string(294, ' ') + "+ b" + std::string(99698, 'c');

// `count` nested assignments to new names, (v0=(v1=...1)...): the innermost is stored first.
std::string nestedAssignments(int count) {
    std::string text;
    // Names run v0, v1, ... in order, so nestedAssignments(2) gives "(v0=(v1=1))".
    for (int n = 0; n < count; ++n) text += "(v" + std::to_string(n) + "=";
    return text + "1" + std::string(static_cast<size_t>(count), ')');
}

// TextBeyond299Characters: "y = a" plus 294 blanks is 299 characters, so "+ b" starts at column
// 300, and 3 + 99698 = 99701 characters are ignored. TableFull and TableFilledToTheLastSlot are
// one assignment apart, so they pin the variable limit from both sides.
// VariableUsedBeforeAssignment shows that x, once assigned inside the parentheses, is known later
// in the same text.
const TextCase kTextCases[] = {
    {"PowerChain",
     "y = 2^3^2",
     {{8, "the expression ends before this; the rest is not read (a power takes one \"^\""}}},
    {"DoubleSign", "y = - - a", {{7, "Syntax error at \"-\" (an operand takes one sign"}}},
    {"ExponentNotation",
     "y = 1e3",
     {{6,
       "the expression ends before this; the rest is not read (a number has no exponent part: "
       "write 1 * 10^3)"}}},
    {"DivisionByZero", "y = a / 0 + 5", {{9, "Division by zero"}}},
    {"FunctionWithoutParentheses",
     "sin a",
     {{1, "Unknown variable \"sin\": a function takes its arguments in parentheses, sin(...)"}}},
    {"TooFewArguments",
     "hypot(3)",
     {{8, "Wrong number of arguments to function \"hypot\" (it takes 2 arguments)"}}},
    {"TooManyArguments",
     "sin(1,2,3,4,5)",
     {{12, "Wrong number of arguments to function \"sin\" (it takes 1 argument)"}}},
    {"TextBeyond299Characters",
     kLongText,
     {{300,
       "the module reads only the first 299 characters; the 99701 from here on are "
       "ignored"}}},
    {"CallNotClosedAtTheEnd", "y = sin(a", {{10, "\")\" missing at the end of a function call"}}},
    {"CallClosedByAnotherToken",
     "hypot(3, 4 5",
     {{12, "\"5\" is taken as the \")\" that closes a function call"}}},
    {"EveryUnknownName",
     "y = q + r * q",
     {{5, "Unknown variable \"q\""}, {9, "Unknown variable \"r\""}}},
    {"UnknownFunction",
     "y = sinn(a)",
     {{5, "Unrecognised funtion \"sinn\" (did you mean \"sin\" or \"sinh\"?)"}}},
    {"NearName", "y = pu * a", {{5, "Unknown variable \"pu\" (did you mean \"pi\"?)"}}},
    {"UnbalancedParenthesis", "(2^3^2)", {{5, "Unbalanced parenthesis: \")\" expected at \"^\""}}},
    {"InvalidCharacter", "y = a # b", {{7, "Syntax error at \"#\""}}},
    {"LineFeed", "y = a\n", {{6, "Syntax error at \"\xE2\x90\x8A\""}}},
    {"MissingOperand", "y = a +", {{8, "Syntax error at the end of the text"}}},
    {"EmptyArgumentList", "sin()", {{5, "Missing an argument at \")\""}}},
    {"Empty", "", {{1, "Empty expression"}}},
    // a to d and 46 new names fill the 50 slots of the table: v0, stored last, finds none.
    {"TableFull", nestedAssignments(47), {{272, "Maximum variables exceeded"}}},
    {"TableFilledToTheLastSlot", nestedAssignments(46), {}},
    {"VariableUsedBeforeAssignment", "(x = 3) * x + y", {{15, "Unknown variable \"y\""}}},
    {"CleanWithCapitals", "Y = A + PI * sin(B) - e", {}},
    {"CleanDivisionByAnInput", "y = 1 / a + b % c", {}},
    {"CleanAssignments", "hypot(x = 3, x + 1)", {}},
    {"ChainedAssignment",
     "y = n = 5",
     {{5,
       "Unknown variable \"n\" (a name takes \"=\" only at the start of the text, of a "
       "parenthesis or of an argument: write (n = ...))"}}},
};

class CheckTextTest : public ::testing::TestWithParam<TextCase> {};

// check --text checks one text from the command line. Its problems go to stdout, so stderr stays
// empty whether or not the text is faulty.
TEST_P(CheckTextTest, ReportsEachProblemAtItsColumn) {
    const TextCase& c = GetParam();
    ScratchFolder folder;
    ToolRun run = runModuleHost({"check", "--text", c.text}, folder.path());
    // Status 1 exactly when some problem is expected; notes are covered separately below.
    EXPECT_EQ(run.exitStatus, c.problems.empty() ? 0 : 1) << run.out << run.err;
    EXPECT_EQ(run.err, "");
    expectProblems(shownProblems(run.out, "text: "), c.problems, c.text);
    // A clean text prints only the summary line.
    if (c.problems.empty()) {
        EXPECT_EQ(run.out, "no problems (1 Function text checked)\n");
    }
}

// CaseName() names each instance after its case.
INSTANTIATE_TEST_SUITE_P(Texts, CheckTextTest, ::testing::ValuesIn(kTextCases),
                         test_support::CaseName());

// Texts the module reads without a fault, but not as a person might expect: check passes them
// (exit status 0) and says how the module reads each place.
const TextCase kNoteCases[] = {
    {"SecondPoint",
     "y = 3.5.2",
     {{5, "note: \"3.5.2\" is read as the number 3.5 (a number ends at its second point)"}}},
    {"PointAlone",
     "y = a + .",
     {{9, "note: \".\" is read as the number 0 (a number needs a digit)"}}},
    {"NothingAfterTheAssignment",
     "y = ",
     {{5, "note: nothing follows \"=\", so the text gives 0 V"}}},
    {"SignBeforeAPower",
     "y = -2^2",
     {{5,
       "note: the sign goes with its operand before the power: -2^2 is read as (-2)^2; write "
       "-(2^2) for the power first"}}},
    {"SignBeforeAPowerInAProduct",
     "3 * -a^b",
     {{5, "note: the sign goes with its operand before the power: -a^b is read as (-a)^b"}}},
    {"SubtractionBeforeAPower", "y = 1 - 2^2", {}},
    {"SignOfZero", "y = sgn(a)", {{5, "note: sgn(0) is 1: zero counts as positive"}}},
    {"EveryNoteInOrder",
     "sgn(-1.2.3^2)",
     {{1, "note: sgn(0) is 1"}, {5, "note: the sign goes"}, {6, "note: \"1.2.3\" is read"}}},
};

class CheckNoteTest : public ::testing::TestWithParam<TextCase> {};

// Notes do not fail a check: the exit status stays 0, the clean summary still follows them, and -q
// prints nothing at all.
TEST_P(CheckNoteTest, PassesAQuirkWithANoteOnHowTheModuleReadsIt) {
    const TextCase& c = GetParam();
    ScratchFolder folder;
    ToolRun run = runModuleHost({"check", "--text", c.text}, folder.path());
    EXPECT_EQ(run.exitStatus, 0) << run.out << run.err;
    EXPECT_EQ(run.err, "");
    expectProblems(shownProblems(run.out, "text: "), c.problems, c.text);
    // find rather than equality, because the note blocks come before the summary line.
    EXPECT_NE(run.out.find("no problems (1 Function text checked)\n"), std::string::npos);
    // "-q" is the short form of the --quiet option used in QuietPrintsTheProblemsAlone.
    ToolRun quiet = runModuleHost({"check", "-q", "--text", c.text}, folder.path());
    EXPECT_EQ(quiet.exitStatus, 0);
    EXPECT_EQ(quiet.out + quiet.err, "");
}

INSTANTIATE_TEST_SUITE_P(Notes, CheckNoteTest, ::testing::ValuesIn(kNoteCases),
                         test_support::CaseName());

// A patch whose Function texts stand in its pins and its timed changes.
constexpr const char* kFaultyPatch = R"({
    "sampleRate": 1000, "duration": 1,
    "instances": {
        "q": { "plugin": "Dalt Quorval", "pins": { "Function": "y = 2^3^2", "a": 1 } },
        "clean": { "plugin": "Dalt Quorval", "pins": { "Function": "y = a * 2" } }
    },
    "changes": [
        { "at": 0.25, "pin": "clean.Function", "value": "y = a + 1" },
        { "at": 0.5, "pin": "q.Function", "value": "y = sin a" },
        { "at": 0.75, "pin": "q.Function", "value": "y = a\u0000 + b" }
    ],
    "record": ["q.Y"]
})";

// Each heading names where a text came from: a pin by instances.<name>.pins.Function, a timed
// change by its index in changes. The patch has five texts (two pins and three changes), and three
// of them are faulty.
TEST(CheckPatch, ReportsTheTextsOfPinsAndTimedChangesByTheirPlace) {
    ScratchFolder folder;
    folder.write("patch.json", kFaultyPatch);
    ToolRun run = runModuleHost({"check", "patch.json"}, folder.path());
    EXPECT_EQ(run.exitStatus, 1) << run.err;
    expectProblems(shownProblems(run.out, "patch.json: instances.q.pins.Function: "),
                   {{8, "the expression ends before this"}}, "y = 2^3^2");
    expectProblems(shownProblems(run.out, "patch.json: changes[1].value: "),
                   {{5, "Unknown variable \"sin\""}}, "y = sin a");
    expectProblems(shownProblems(run.out, "patch.json: changes[2].value: "),
                   {{6, "the text ends at this zero character; the module reads nothing after it"}},
                   std::string("y = a\0 + b", 10));
    // Clean texts produce no report under their heading.
    EXPECT_TRUE(shownProblems(run.out, "patch.json: instances.clean.pins.Function: ").empty());
    EXPECT_TRUE(shownProblems(run.out, "patch.json: changes[0].value: ").empty());
    EXPECT_NE(run.out.find("patch.json: 3 problems in 5 Function texts\n"), std::string::npos)
        << run.out;
}

// MODULE_HOST_EXAMPLES_DIR must expand to a string literal, because it is joined to "/" by literal
// concatenation. Several patches in one check give one summary line each, in argument order.
TEST(CheckPatch, ExamplePatchesAreClean) {
    ScratchFolder folder;
    std::vector<std::string> arguments = {"check"};
    for (const char* name : {"demo", "clock", "random", "expression"})
        arguments.push_back(std::string(MODULE_HOST_EXAMPLES_DIR "/") + name + ".json");
    ToolRun run = runModuleHost(arguments, folder.path());
    EXPECT_EQ(run.exitStatus, 0) << run.out << run.err;
    EXPECT_EQ(run.out,
              "demo.json: no problems (1 Function text checked)\n"
              "clock.json: no problems (no Function text)\n"
              "random.json: no problems (no Function text)\n"
              "expression.json: no problems (2 Function texts checked)\n");
}

TEST(CheckPatch, ReadsAPatchFromStandardInput) {
    ScratchFolder folder;
    // "-" makes check read the patch from standard input, here the third argument of
    // runModuleHost. Its reports are then headed "<stdin>".
    ToolRun run = runModuleHost({"check", "-"}, folder.path(), kFaultyPatch);
    EXPECT_EQ(run.exitStatus, 1) << run.err;
    EXPECT_EQ(shownProblems(run.out, "<stdin>: instances.q.pins.Function: ").size(), 1u) << run.out;
}

// broken.json lacks instances, so it cannot be checked and gets a one-line error on stderr.
// clean.json is still checked and reported on stdout, and one failure anywhere makes the exit
// status 1.
TEST(CheckPatch, AFaultyPatchIsReportedAndTheOthersAreStillChecked) {
    ScratchFolder folder;
    folder.write("broken.json", R"({ "duration": 1 })");
    folder.write("clean.json", R"({ "duration": 1,
        "instances": { "q": { "plugin": "Dalt Quorval", "pins": { "Function": "y = a" } } },
        "record": ["q.Y"] })");
    ToolRun run = runModuleHost({"check", "broken.json", "clean.json"}, folder.path());
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.err, "module-host: broken.json: instances: missing\n");
    EXPECT_EQ(run.out, "clean.json: no problems (1 Function text checked)\n");
}

TEST(CheckPatch, QuietPrintsTheProblemsAlone) {
    ScratchFolder folder;
    folder.write("patch.json", kFaultyPatch);
    ToolRun loud = runModuleHost({"check", "patch.json"}, folder.path());
    ToolRun faulty = runModuleHost({"check", "--quiet", "patch.json"}, folder.path());
    EXPECT_EQ(faulty.exitStatus, 1);
    EXPECT_EQ(faulty.err, "");
    // The quiet output plus the summary line equals the loud output, so --quiet drops exactly that
    // line and keeps every problem block.
    EXPECT_EQ(faulty.out + "patch.json: 3 problems in 5 Function texts\n", loud.out);
    // A clean text under -q prints nothing at all.
    ToolRun clean = runModuleHost({"check", "-q", "--text", "y = a"}, folder.path());
    EXPECT_EQ(clean.exitStatus, 0);
    EXPECT_EQ(clean.out + clean.err, "");
}

// The patch may mean its faulty text: render warns and renders what the module computes (with a
// away from 0 it evaluates at every sample: 2^3^2 stops after 2^3, so Y is 8 V, until "sin a"
// stops at once with 0 V from sample 500).
TEST(RenderWarnings, FaultyTextsAreWarnedAboutAndRenderedAllTheSame) {
    ScratchFolder folder;
    folder.write("patch.json", kFaultyPatch);
    // Render exits 0 despite the faulty texts: their reports are warnings on stderr under
    // "module-host: warning: ".
    ToolRun run = runModuleHost({"render", "patch.json", "--out", "out"}, folder.path());
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    std::string heading = "module-host: warning: patch.json: ";
    expectProblems(shownProblems(run.err, heading + "instances.q.pins.Function: "),
                   {{8, "the expression ends before this"}}, "y = 2^3^2");
    EXPECT_EQ(shownProblems(run.err, heading + "changes[1].value: ").size(), 1u) << run.err;
    // 1 s at 1000 Hz gives 1000 samples.
    EXPECT_EQ(run.out.rfind("Rendered 1000 samples", 0), 0u) << run.out;
    // The WAV is named after the patch. Its first channel is q.Y, the only recorded pin.
    std::vector<float> y = readWavChannels(folder.path() / "out" / "patch.wav").at(0);
    // Sample 499 still follows "y = 2^3^2", which reads as 8 V, and the file holds 0.8, a tenth of
    // that. changes[1] at 0.5 s × 1000 Hz takes effect at sample 500, where "y = sin a" gives 0.
    EXPECT_EQ(y.at(499), 0.8f);
    EXPECT_EQ(y.at(500), 0.0f);

    // The same render with -q prints neither the summary nor the warnings.
    ToolRun quiet = runModuleHost({"render", "patch.json", "--out", "out", "-q"}, folder.path());
    EXPECT_EQ(quiet.exitStatus, 0);
    EXPECT_EQ(quiet.out + quiet.err, "");
}

}  // namespace
}  // namespace module_host_test
