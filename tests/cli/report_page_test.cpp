// linedrift-cli --report: the page read back by an XML parser as a browser would see it: its
// tables and pictures, nothing it refers to outside itself, every id once, and the values the
// JSON of the same run gives.

#include "cli/run_cli.h"
#include "cli/svg_inline.h"
#include "core/line.h"
#include "support/allocation/failing_new.h"
#include "support/bad_input.h"
#include "support/child_process.h"
#include "support/scratch_folder.h"

#include <expat.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

using namespace core;
using namespace cli;

namespace {

namespace fs = std::filesystem;

// Reads back the HTML page written by --report and compares it with the JSON, messages and exit
// code of the same run. Expat calls Start, Characters and End while it walks the page, and all
// three fill one cPage, whose parser state tells them which table, row and cell they are in.
// Parse_Page returns that record, and Expect_Self_Contained checks its Error before the rest,
// since a parse that fails leaves the record partly filled. The tests then look up rows by table
// id and cells by position, so reordering the page's columns means changing the indexes here.
struct cScratch : cScratch_Folder {
    cScratch() : cScratch_Folder("linedrift_report") {}
};

// A table cell as the page gives it: its text and its title (the exact value).
struct cCell {
    std::string Text;
    std::string Title;
};

// What the tests read of a page.
struct cPage {
    std::string Error; // the parser's, when the page is not well-formed
    // Counts by element name. A name that never occurred has no entry, so at() on it would throw.
    std::map<std::string, int> Elements;
    // Repeated ids are kept, because comparing this list with a set of itself is how duplicates
    // are found.
    std::vector<std::string> Ids;
    // Every value that can make a browser fetch something: href, src and the like, url(...) in
    // styles and style attributes.
    std::vector<std::string> References;
    std::vector<std::string> Table_Ids; // in page order
    // Each table's body rows (header rows apart), by the table's id.
    std::map<std::string, std::vector<std::vector<cCell>>> Rows;
    std::string Lang;
    // This includes the contents of style elements, so a search for a phrase covers those as well.
    std::string Text; // every character outside the markup

    // Parser state.
    std::vector<std::string> Open;
    // The id of the table started last. It is not cleared when the table ends; In_Body and In_Cell
    // decide whether rows and text are collected.
    std::string Table;
    bool In_Body = false;
    bool In_Cell = false;
    // Gathers one style element's text until End can search it as a whole.
    std::string Style_Text;
};

void Find_Urls(const std::string& css, std::vector<std::string>& references)
{
    // The four characters of "url(" are skipped at both ends of the sum. In "fill:url(#linear0);"
    // the match is at 5 and the bracket at 17, so 8 characters from 9 give "#linear0". With no
    // closing bracket substr takes the rest of the text. Quotes are kept, so a quoted address does
    // not start with "#" and fails the later check.
    for (size_t at = css.find("url("); at != std::string::npos; at = css.find("url(", at + 4)) {
        const size_t end = css.find(')', at);
        references.push_back(css.substr(at + 4, end - at - 4));
    }
    // An @import fetches without url() too.
    if (css.find("@import") != std::string::npos) {
        // The pushed word has no leading "#", so Expect_Self_Contained rejects the page whatever
        // the import names.
        references.push_back("@import");
    }
}

void Start(void* data, const XML_Char* name, const XML_Char** attributes)
{
    cPage& page = *static_cast<cPage*>(data);
    const std::string element = name;
    ++page.Elements[element];
    page.Open.push_back(element);
    std::string id;
    std::string title;
    // Expat passes names and values alternately and ends the array with a null pointer, hence the
    // step of two.
    for (size_t i = 0; attributes[i]; i += 2) {
        const std::string attribute = attributes[i];
        const std::string value = attributes[i + 1];
        if (attribute == "id") {
            page.Ids.push_back(value);
            id = value;
        }
        if (attribute == "title") {
            title = value;
        }
        if (attribute == "lang" && element == "html") {
            page.Lang = value;
        }
        if (attribute == "href" || attribute == "xlink:href" || attribute == "src" ||
            attribute == "srcset" || attribute == "action" || attribute == "data" ||
            attribute == "poster" || attribute == "formaction" || attribute == "background") {
            page.References.push_back(value);
        }
        // Style attributes are searched even without "url(", since Find_Urls also looks for
        // @import. Other attributes, such as clip-path="url(#clip1)", are searched when they
        // contain "url(".
        if (attribute == "style" || value.find("url(") != std::string::npos) {
            Find_Urls(value, page.References);
        }
    }
    if (element == "table") {
        page.Table = id;
        page.Table_Ids.push_back(id);
    }
    if (element == "tbody") {
        page.In_Body = true;
    }
    if (element == "tr" && page.In_Body) {
        // A row entry is created here and nowhere else, so a table whose body has no rows is
        // missing from Rows and at() throws for it.
        page.Rows[page.Table].emplace_back();
    }
    if (element == "td" && page.In_Body) {
        // Relies on the cell standing inside a row of the same body, because back() needs the row
        // that the tr just added. The title was collected by the attribute loop above.
        page.Rows[page.Table].back().push_back({"", title});
        page.In_Cell = true;
    }
}

void End(void* data, const XML_Char* name)
{
    cPage& page = *static_cast<cPage*>(data);
    const std::string element = name;
    page.Open.pop_back();
    if (element == "tbody") {
        page.In_Body = false;
    }
    if (element == "td") {
        page.In_Cell = false;
    }
    if (element == "style") {
        // The search waits for the closing tag because expat may deliver the text in pieces, and a
        // "url(" split between two of them would be missed.
        Find_Urls(page.Style_Text, page.References);
        // Otherwise the next style element would report these references a second time.
        page.Style_Text.clear();
    }
}

void Characters(void* data, const XML_Char* text, int length)
{
    cPage& page = *static_cast<cPage*>(data);
    // Expat's text is not null-terminated, so the length must be used.
    const std::string characters(text, static_cast<size_t>(length));
    page.Text += characters;
    if (!page.Open.empty() && page.Open.back() == "style") {
        page.Style_Text += characters;
    }
    if (page.In_Cell) {
        // Appending joins the pieces of one cell, including text inside nested markup. In_Cell is
        // set right after Start adds a cell, so both back() calls have an element to return.
        page.Rows[page.Table].back().back().Text += characters;
    }
}

cPage Parse_Page(const std::string& html)
{
    cPage page;
    // The encoding given here overrides any that the document declares.
    XML_Parser parser = XML_ParserCreate("UTF-8");
    XML_SetUserData(parser, &page);
    XML_SetElementHandler(parser, Start, End);
    XML_SetCharacterDataHandler(parser, Characters);
    // The final 1 says that this is the whole document. Empty input is then an error too, so a
    // report that was never written shows up in Error instead of passing as an empty page.
    if (XML_Parse(parser, html.data(), static_cast<int>(html.size()), 1) != XML_STATUS_OK) {
        // The message and line number belong to the parser and must be read before it is freed.
        page.Error = std::string(XML_ErrorString(XML_GetErrorCode(parser))) + " at line " +
                     std::to_string(XML_GetCurrentLineNumber(parser));
    }
    XML_ParserFree(parser);
    return page;
}

std::string Read_File(const std::string& path)
{
    // A file that cannot be opened gives an empty string rather than an error.
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Everything a page must be whatever it shows: whole, self-contained, every id once and every
// reference inside it resolved.
void Expect_Self_Contained(const cPage& page)
{
    // A failed ASSERT leaves this function but not the test that called it.
    ASSERT_EQ(page.Error, "");
    // These elements are refused outright, even if they carry none of the attributes that Start
    // records.
    for (const char* fetching : {"link", "script", "img", "iframe", "object", "embed", "image"}) {
        EXPECT_EQ(page.Elements.count(fetching), 0U) << fetching;
    }
    const std::set<std::string> ids(page.Ids.begin(), page.Ids.end());
    EXPECT_EQ(ids.size(), page.Ids.size()) << "an id is given twice";
    for (const std::string& reference : page.References) {
        ASSERT_TRUE(reference.starts_with("#")) << "refers outside the page: " << reference;
        // The leading "#" is dropped to get the id: "#a-clip1" needs an element with the id
        // "a-clip1".
        EXPECT_EQ(ids.count(reference.substr(1)), 1U) << "refers to no id: " << reference;
    }
}

struct cReport_Case {
    const char* Name;
    std::vector<std::string> Arguments;
    // The table ids expected on the page, in page order; a missing, extra or moved table fails the
    // comparison.
    std::vector<std::string> Tables;
    // The number of svg elements expected in the page.
    int Pictures;
};

// Each run's page against the JSON of the same run.
TEST(ReportPage, TablesPicturesAndValuesOfTheRun)
{
    // Added to each case's arguments to keep the runs small; the three workers also give the
    // workers table several rows to match.
    const std::vector<std::string> small = {"--grid-values", "8", "--grid-step", "4",
                                            "--workers",     "3"};
    const std::vector<std::string> base = {"question", "run", "overall", "workers", "top"};
    const std::vector<std::string> lines_analysis = {"question", "run", "overall",
                                                     "workers",  "top", "figures-histogram"};
    const std::vector<std::string> pairs_analysis = {
        "question",      "run",          "overall",        "workers",
        "top",           "figures-tail", "figures-sample", "figures-formulas",
        "figures-nearer"};
    const std::vector<cReport_Case> cases = {
        {"lines", {"lines", "--top", "4"}, base, 0},
        {"lines with analysis", {"lines", "--analysis"}, lines_analysis, 1},
        {"intersections", {"intersections", "--precision", "53", "--top", "3"}, base, 0},
        {"intersections with analysis and sample",
         {"intersections", "--analysis", "--sample", "2000", "--top", "5"},
         pairs_analysis,
         1},
    };
    for (const cReport_Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const cScratch scratch;
        const std::string report = scratch.Path("report.html");
        std::vector<std::string> arguments = c.Arguments;
        arguments.insert(arguments.end(), small.begin(), small.end());
        arguments.insert(arguments.end(), {"--json", "--report", report});
        const cChild_Result result = Run_Cli_Process(arguments);
        ASSERT_EQ(result.Exit_Code, 0) << result.Err;
        const cPage page = Parse_Page(Read_File(report));
        Expect_Self_Contained(page);
        EXPECT_EQ(page.Table_Ids, c.Tables);
        // The count guards at(), which would throw for a page without pictures.
        EXPECT_EQ(page.Elements.count("svg") ? page.Elements.at("svg") : 0, c.Pictures);
        EXPECT_EQ(page.Lang, "ru");

        const auto json = nlohmann::json::parse(result.Out);
        const auto& run = json["runs"].back();
        ASSERT_EQ(page.Rows.at("overall").size(), 1U);
        // The visible text may be rounded, so the comparison uses the title, which holds the exact
        // value as the same string as the JSON.
        EXPECT_EQ(page.Rows.at("overall")[0][0].Title, run["overall"]["deviation"]["exact"]);
        // Each worker's row: its number and exact deviation.
        const auto& workers = page.Rows.at("workers");
        ASSERT_EQ(workers.size(), run["workers"].size());
        for (size_t w = 0; w < workers.size(); ++w) {
            // The page numbers workers from 1, while the JSON array is indexed from 0.
            EXPECT_EQ(workers[w][0].Text, std::to_string(w + 1));
            EXPECT_EQ(workers[w][6].Title, run["workers"][w]["deviation"]["exact"]);
        }
        // The worst-T list, in order, with its truths.
        const auto& top = page.Rows.at("top");
        ASSERT_EQ(top.size(), run["top"].size());
        const bool pairs = json["mode"] == "intersections";
        for (size_t rank = 0; rank < top.size(); ++rank) {
            const auto& entry = run["top"][rank];
            EXPECT_EQ(top[rank][2].Title, entry["deviation"]["exact"]);
            if (pairs) {
                // One cell's title holds both true coordinates, joined as "x, y" from the two
                // fractions in the JSON.
                EXPECT_EQ(top[rank][7].Title,
                          entry["truth"]["x"]["rational"].get<std::string>() + ", " +
                              entry["truth"]["y"]["rational"].get<std::string>());
            } else {
                EXPECT_NE(top[rank][4].Title, "") << "the true error's exact value";
            }
        }
        // The lines cases and the run without analysis have no tail table, so at() below must not
        // be reached for them.
        if (run.contains("analysis") && run["analysis"].contains("tail")) {
            const auto& tail = run["analysis"]["tail"]["binades"];
            const auto& rows = page.Rows.at("figures-tail");
            ASSERT_EQ(rows.size(), tail.size());
            size_t i = 0;
            // Rows are matched by position, so the page has to list the binades in the order in
            // which the parsed JSON iterates over them.
            for (const auto& [binade, count] : tail.items()) {
                EXPECT_EQ(rows[i][0].Text, binade);
                EXPECT_EQ(rows[i][1].Text, std::to_string(count.get<uint64_t>()));
                ++i;
            }
        }
    }
}

// A series reports its last run, with the series' figures.
TEST(ReportPage, SeriesWritesItsLastRun)
{
    const cScratch scratch;
    const std::string report = scratch.Path("series.html");
    const cChild_Result result =
        Run_Cli_Process({"lines", "--runs", "3", "--grid-values", "6", "--grid-step", "2",
                         "--workers", "2", "--report", report});
    ASSERT_EQ(result.Exit_Code, 0) << result.Err;
    const cPage page = Parse_Page(Read_File(report));
    Expect_Self_Contained(page);
    EXPECT_NE(page.Text.find("Прогон 3 из 3"), std::string::npos);
    const auto& run_rows = page.Rows.at("run");
    // The row count is fixed before the fourth row is read by index.
    ASSERT_EQ(run_rows.size(), 4U);
    EXPECT_EQ(run_rows[3][0].Text, "3") << "the runs counted so far";
}

// Under an English locale the page, its pictures' texts included, is English; a series' last run
// says so in English too.
TEST(ReportPage, EnglishUnderAnEnglishLocale)
{
    const cScratch scratch;
    for (const char* mode : {"lines", "intersections"}) {
        SCOPED_TRACE(mode);
        // Both modes share one folder, and the mode in the name keeps the second run from being
        // refused because the first one's page exists.
        const std::string report = scratch.Path(std::string(mode) + ".html");
        const cChild_Result result = Run_Cli_Process(
            {mode, "--runs", "2", "--analysis", "--sample", "2000", "--top", "3", "--grid-values",
             "8", "--grid-step", "4", "--workers", "2", "--report", report},
            cStdout::Pipe, "en_US.UTF-8");
        ASSERT_EQ(result.Exit_Code, 0) << result.Err;
        const cPage page = Parse_Page(Read_File(report));
        Expect_Self_Contained(page);
        EXPECT_EQ(page.Lang, "en");
        EXPECT_NE(page.Text.find("Run 2 of 2"), std::string::npos);
        EXPECT_NE(page.Text.find("Worst cases"), std::string::npos);
        // In UTF-8 Cyrillic letters start with one of these two bytes, and neither can occur as a
        // later byte of another character. find_first_of looks for either byte, not for the pair.
        EXPECT_EQ(page.Text.find_first_of("\xD0\xD1"), std::string::npos) << page.Text;
    }
}

// Two pictures on one page keep their ids apart, and each reference follows its own picture.
TEST(ReportPage, EachPictureGetsItsOwnIds)
{
    // The picture has three ids and refers to each once, in three different ways: url() in an
    // attribute, url() in a style and xlink:href. A prefixing step that missed one of them would
    // leave a reference without its id.
    const std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                            "<svg xmlns=\"http://www.w3.org/2000/svg\" "
                            "xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"4\" height=\"4\">"
                            "<defs><symbol overflow=\"visible\" id=\"glyph0-0\"><path d=\"M 0 0\"/>"
                            "</symbol><linearGradient id=\"linear0\"/>"
                            "<clipPath id=\"clip1\"><rect width=\"1\" height=\"1\"/></clipPath>"
                            "</defs><g clip-path=\"url(#clip1)\" style=\"fill:url(#linear0);\">"
                            "<use xlink:href=\"#glyph0-0\" x=\"1\" y=\"2\"/></g></svg>\n";
    const std::string html =
        "<html><body>" + Svg_For_Page(svg, "a-") + Svg_For_Page(svg, "b-") + "</body></html>";
    const cPage page = Parse_Page(html);
    Expect_Self_Contained(page);
    // Three ids and three references per picture, times two pictures.
    EXPECT_EQ(page.Ids.size(), 6U);
    EXPECT_EQ(page.References.size(), 6U);
    for (const std::string& reference : page.References) {
        EXPECT_TRUE(reference.starts_with("#a-") || reference.starts_with("#b-")) << reference;
    }
    // XML allows a declaration only at the very start of a document, so one left in front of an
    // embedded picture would break the page.
    EXPECT_EQ(html.find("<?xml"), std::string::npos) << "no declaration inside the page";
}

// The report is an output file like the others: refused before any run, exit 2, leaving every
// file as it was.
TEST(ReportPage, RefusedBeforeAnyRunByTheOutputFileRules)
{
    const cScratch scratch;
    const std::string old = scratch.Path("old.html");
    std::ofstream(old) << "keep";
    ASSERT_EQ(mkfifo(scratch.Path("fifo.html").c_str(), 0666), 0);
    const std::string page = scratch.Path("page.html");
    // The same base run for all cases, so that the output options added to it are what gets
    // refused.
    const std::vector<std::string> run = {"lines", "--workers",   "2",    "--grid-values",
                                          "6",     "--grid-step", "1000", "--analysis"};
    // Each case pairs the added arguments with a part of the expected message. Several give one
    // file two spellings, such as "/./page.html", or name it for two outputs, so comparing the
    // paths as text would not be enough.
    const std::vector<cBad_Input> outputs = {
        {{"--report", old}, "--report: '" + old + "' exists (--force replaces it)"},
        {{"--report", scratch.Path("fifo.html"), "--force"}, "' is a FIFO, not a file"},
        {{"--report", "/dev/null", "--force"}, "--report: '/dev/null' is a device, not a file"},
        {{"--report", scratch.Path("none/page.html")}, "cannot be written: no folder"},
        {{"--report", page, "--csv", scratch.Folder.string() + "/./page.html"},
         "are the same file"},
        {{"--report", page, "--plot", page + ".svg", "--csv", page}, "are the same file"},
        {{"--report", "/dev/stdout", "--force"}, "and standard output are the same file"},
        {{"--report", "-"}, "--report: '-'"},
        {{"--report", ""}, "--report: no file name"},
    };
    std::vector<cBad_Input> cases;
    for (const cBad_Input& c : outputs) {
        std::vector<std::string> arguments = run;
        arguments.insert(arguments.end(), c.Arguments.begin(), c.Arguments.end());
        cases.push_back({arguments, c.Named});
    }
    Expect_Refused(cases, [&](const cChild_Result&) {
        EXPECT_EQ(Read_File(old), "keep");
        // Some cases name this path in a folder where it could be created and are refused for the
        // clash alone; even then nothing may appear there.
        EXPECT_FALSE(fs::exists(page));
    });
}

// A page that appeared at the path during the run is kept; the run says so and exits 74, its
// other results delivered.
TEST(ReportPage, PageThatAppearedDuringTheRunIsKept)
{
    const cScratch scratch;
    const std::string page = scratch.Path("page.html");
    cChild_Process child(
        {"intersections", "--engine", "reference", "--workers", "2", "--json", "--report", page});
    // The order matters. Before the handler is installed SIGTERM would simply kill the child, and
    // a file created before the output checks would be refused as existing instead of appearing
    // during the run.
    ASSERT_TRUE(child.Wait_For_Interrupt_Handler(std::chrono::seconds(5)));
    std::ofstream(page) << "theirs";
    kill(child.Pid_Of(), SIGTERM);
    const cChild_Result result = child.Finish(std::chrono::seconds(10));
    // The undelivered file decides the exit code here, although the run was also ended by a
    // signal.
    EXPECT_EQ(result.Exit_Code, 74);
    EXPECT_EQ(result.Err, "linedrift-cli: --report: '" + page +
                              "' appeared during the run and is kept (--force replaces it)\n");
    EXPECT_EQ(nlohmann::json::parse(result.Out)["runs"].size(), 1U) << "stdout is whole";
    EXPECT_EQ(Read_File(page), "theirs");
}

// A cancelled run's page says so, and holds what the run found.
TEST(ReportPage, CancelledRunIsReportedAsIncomplete)
{
    const cScratch scratch;
    const std::string page = scratch.Path("page.html");
    cChild_Process child({"intersections", "--engine", "reference", "--workers", "2", "--top", "3",
                          "--report", page});
    ASSERT_TRUE(child.Wait_For_Interrupt_Handler(std::chrono::seconds(5)));
    kill(child.Pid_Of(), SIGINT);
    const cChild_Result result = child.Finish(std::chrono::seconds(10));
    // 130 is 128 plus SIGINT's number, 2. The interrupted run still has to deliver its page.
    EXPECT_EQ(result.Exit_Code, 130) << result.Err;
    const cPage parsed = Parse_Page(Read_File(page));
    Expect_Self_Contained(parsed);
    EXPECT_NE(parsed.Text.find("Прогон прерван"), std::string::npos);
    EXPECT_NE(parsed.Text.find("неполный список"), std::string::npos);
    // Both workers keep their rows although neither finished its share.
    EXPECT_EQ(parsed.Rows.at("workers").size(), 2U);
}

// A run that a worker's failure cut short says what failed, and the worker's row reads «Сбой».
TEST(ReportPage, FailedWorkerIsReported)
{
    const cScratch scratch;
    const std::string page = scratch.Path("page.html");
    // Run_Cli is called inside the test process because the allocation failure is armed in this
    // process and would not reach a separate child.
    const char* const argv[] = {"linedrift-cli", "lines",     "--workers", "2",
                                "--report",      page.c_str()};
    std::ostringstream out;
    std::ostringstream err;
    Fail_Next_Worker_Allocation(sizeof(cLine)); // one worker's first line record
    // 6 is the number of entries in argv. The run ends with 1, yet the page is written and parsed
    // below.
    EXPECT_EQ(Run_Cli(6, argv, out, err), 1);
    const cPage parsed = Parse_Page(Read_File(page));
    Expect_Self_Contained(parsed);
    EXPECT_NE(parsed.Text.find("Сбой, результаты неполные (поток): std::bad_alloc"),
              std::string::npos);
    const auto& workers = parsed.Rows.at("workers");
    ASSERT_EQ(workers.size(), 2U);
    // Either worker may be the one whose allocation fails, so the test accepts the word in either
    // row. It stands in the column that otherwise holds the worker's deviation.
    EXPECT_TRUE(workers[0][6].Text == "Сбой" || workers[1][6].Text == "Сбой");
}

} // namespace
