/*
 * Renders one run as a single HTML page with its style sheet and SVG figure inline. Report_Page
 * passes one cPage through the section functions, and each appends its markup to the same string,
 * so the order of the calls is the order on the page. Values travel as cCell, a readable text with
 * an optional exact form that becomes the cell's tooltip. Heading, Paragraph, Table and Facts
 * escape the text they show, while Raw appends markup unchanged. Missing values get a placeholder
 * cell, which keeps each row as wide as its heading.
 */
#include "cli/report_page.h"

#include "cli/report_texts.h"
#include "cli/svg_inline.h"
#include "exact/rational.h"
#include "platform/convert.h"
#include "plot/plot.h"
#include "plot/plot_texts.h"
#include "run/labels.h"

#include <charconv>
#include <initializer_list>
#include <vector>

namespace cli {
using namespace exact;
using namespace run;

namespace {

namespace text = report_text;

// A table cell: its text, and the exact value a pointer over it shows (none when empty).
struct cCell {
    std::string Text;
    std::string Exact;
};

cCell Real_Cell(long double value)
{
    // The tooltip comes from the same Hex_Float as the "exact" strings of the JSON report, so the
    // two can be compared as text.
    return {platform::Float_To_Str(value), Hex_Float(value)};
}

// A count is exact as it stands and needs no tooltip. The parameter is unsigned, so a caller that
// casts a signed number must know it is not negative: -1 would show as 18446744073709551615.
cCell Count_Cell(uint64_t value)
{
    return {std::to_string(value), {}};
}

cCell Ulps_Cell(const std::optional<double>& ulps)
{
    if (!ulps) {
        return {text::No_Truth, {}};
    }
    char buffer[32];
    // Six significant digits in the shorter of fixed and scientific form: 0.5 gives "0.5" and
    // 1234567 gives "1.23457e+06". to_chars writes no terminating zero, hence the string is cut at
    // end.ptr.
    const auto end =
        std::to_chars(buffer, buffer + sizeof buffer, *ulps, std::chars_format::general, 6);
    return {std::string(buffer, end.ptr), {}};
}

cCell Rational_Cell(const mpq_class& value)
{
    // The decimal text is for reading; the tooltip holds the fraction itself.
    return {Decimal_Text(value), Rational_Text(value)};
}

// Builds the page's markup: well-formed, every element closed, every attribute quoted.
class cPage {
public:
    // The level goes into the tag name as it is, so it must be 1 to 6 to name an HTML heading.
    void Heading(int level, std::string_view caption)
    {
        const std::string tag = "h" + std::to_string(level);
        Html += "<" + tag + ">" + plot::Xml_Escaped(caption) + "</" + tag + ">\n";
    }
    // Only the words are escaped; css_class is put into the attribute as given and must be a plain
    // class name.
    void Paragraph(std::string_view words, std::string_view css_class = {})
    {
        Html += css_class.empty() ? "<p>" : "<p class=\"" + std::string(css_class) + "\">";
        Html += plot::Xml_Escaped(words) + "</p>\n";
    }
    // The id is written without escaping, so it must be plain text and unique on the page. Each
    // row must bring as many cells as there are columns, in the same order; callers see to that.
    void Table(std::string_view id, const std::vector<std::string>& columns,
               const std::vector<std::vector<cCell>>& rows)
    {
        Html += "<table id=\"" + std::string(id) + "\">\n<thead><tr>";
        for (const std::string& column : columns) {
            Html += "<th>" + plot::Xml_Escaped(column) + "</th>";
        }
        Html += "</tr></thead>\n<tbody>\n";
        for (const std::vector<cCell>& row : rows) {
            Html += "<tr>";
            for (const cCell& cell : row) {
                // An empty Exact leaves the title attribute out, which also keeps the td[title]
                // style off the cell.
                Html += cell.Exact.empty() ? "<td>"
                                           : "<td title=\"" + plot::Xml_Escaped(cell.Exact) + "\">";
                Html += plot::Xml_Escaped(cell.Text) + "</td>";
            }
            Html += "</tr>\n";
        }
        Html += "</tbody>\n</table>\n";
    }
    // A table of two columns: a heading per row and its value.
    void Facts(std::string_view id, const std::vector<std::pair<std::string, cCell>>& facts)
    {
        Html += "<table id=\"" + std::string(id) + "\" class=\"facts\">\n<tbody>\n";
        for (const auto& [heading, cell] : facts) {
            Html += "<tr><th>" + plot::Xml_Escaped(heading) + "</th>";
            Html += cell.Exact.empty() ? "<td>"
                                       : "<td title=\"" + plot::Xml_Escaped(cell.Exact) + "\">";
            Html += plot::Xml_Escaped(cell.Text) + "</td></tr>\n";
        }
        Html += "</tbody>\n</table>\n";
    }
    void Raw(std::string_view markup) { Html += markup; }
    // The page so far; the methods only append to it, and Report_Page returns it once the closing
    // tags are in.
    std::string Html;
};

// The selectors depend on the markup above: td[title] matches cells with an exact value,
// table.facts the tables made by Facts, and p.warning the paragraphs given that class. The text
// goes into the style element through Raw, so it must not contain a closing style tag.
constexpr std::string_view Style = R"(body { font-family: "DejaVu Sans", sans-serif; margin: 1.5em;
  color: #202020; background: #ffffff; }
h1 { font-size: 1.5em; } h2 { font-size: 1.2em; margin-top: 1.5em; } h3 { font-size: 1em; }
table { border-collapse: collapse; margin: 0.5em 0; font-size: 0.9em; }
th, td { border: 1px solid #c8c8c8; padding: 0.2em 0.5em; text-align: left; vertical-align: top; }
thead th { background: #eeeeee; }
table.facts th { background: #f6f6f6; font-weight: normal; }
td[title] { font-variant-numeric: tabular-nums; white-space: nowrap; }
p.warning { color: #a00000; font-weight: bold; }
figure { margin: 0.5em 0; }
figure svg { max-width: 100%; height: auto; }
)";

void Question_Section(cPage& page, const cReport_Facts& facts)
{
    const cCommand_Line& options = facts.Options;
    const bool lines = options.Mode == cMode::Lines;
    std::vector<std::pair<std::string, cCell>> rows;
    rows.push_back({text::Mode, {lines ? text::Mode_Lines : text::Mode_Intersections, {}}});
    rows.push_back(
        {text::Precision,
         {options.Question.Precision == cPrecision::Extended_64 ? plot::Text_Precision_64
                                                                : plot::Text_Precision_53,
          {}}});
    rows.push_back({text::Grid,
                    {std::to_string(options.Question.Grid.Values) + " " + text::Grid_Values + ", " +
                         text::Grid_Step + " " + std::to_string(options.Question.Grid.Step),
                     {}}});
    // The engine row appears for intersections only, and the same condition below guards the tail,
    // sample and seed settings.
    if (!lines) {
        rows.push_back({text::Engine,
                        {options.Engine == cIntersection_Engine::Fast ? text::Engine_Fast
                                                                      : text::Engine_Reference,
                         {}}});
    }
    rows.push_back({text::Workers, Count_Cell(facts.Thread_Count)});
    rows.push_back({text::Top, Count_Cell(options.Top)});
    std::string analysis = text::Analysis_Off;
    if (options.Analysis) {
        analysis = text::Yes;
        if (!lines) {
            // With Tail 4, Sample 100 and Seed 7 the cell reads as the word for yes, a colon, 4
            // and 100 each followed by its label, then the seed label and 7.
            analysis += std::string(": ") + std::to_string(options.Analysis_Options.Tail) + " " +
                        text::Analysis_Tail + ", " +
                        std::to_string(options.Analysis_Options.Sample) + " " +
                        text::Analysis_Sample + ", " + text::Analysis_Seed + " " +
                        std::to_string(options.Analysis_Options.Seed);
        }
    }
    rows.push_back({text::Analysis, {analysis, {}}});
    page.Heading(2, text::Question);
    page.Facts("question", rows);
}

void Run_Section(cPage& page, const cReport_Facts& facts)
{
    const cRun_Result& run = facts.Run;
    page.Heading(2, std::string(text::Run) + " " + std::to_string(facts.Run_Number) + " " +
                        text::Run_Of + " " + std::to_string(facts.Runs));
    // Cancellation and failure are tested separately, so a run that was cancelled and also has a
    // recorded failure shows both warnings.
    if (run.Cancelled) {
        page.Paragraph(text::Run_Cancelled, "warning");
    }
    if (const std::optional<cRun_Failure>& failure = run.Details.Failure) {
        // What is matched by its text, and anything other than "worker" or "analysis" gets the
        // sample wording; a new kind of failure needs its own branch here.
        const platform::cText what = failure->What == "worker"     ? text::Failed_Worker
                                     : failure->What == "analysis" ? text::Failed_Analysis
                                                                   : text::Failed_Sample;
        page.Paragraph(std::string(text::Run_Failed) + " (" + what + "): " + failure->Why,
                       "warning");
    } else if (run.Details.Partial && !run.Cancelled) {
        page.Paragraph(std::string(text::Run_Failed) + " (" + text::Failed_Worker + ")", "warning");
    }
    std::vector<std::pair<std::string, cCell>> rows;
    rows.push_back({text::Run_Time, Count_Cell(static_cast<uint64_t>(run.Seconds))});
    // A figure that the series lacks keeps its row and shows "-".
    const auto optional_row = [&rows](std::string_view heading, const std::optional<int32_t>& v) {
        rows.push_back({std::string(heading), {v ? std::to_string(*v) : "-", {}}});
    };
    optional_row(Label_Time_Min.Heading, facts.Series.Time_Min);
    optional_row(Label_Time_Max.Heading, facts.Series.Time_Max);
    optional_row(Label_Time_Count.Heading, facts.Series.Count);
    page.Facts("run", rows);
}

std::string Over_Text(const cOver_Tolerance& over)
{
    std::string words = over.Over ? text::Yes : text::No;
    // The number is added only when there is one: a Count of 12 gives the word followed by "
    // (12)".
    if (over.Count) {
        words += " (" + std::to_string(*over.Count) + ")";
    }
    return words;
}

std::string Coordinates_Text(const std::vector<long double>& coordinates)
{
    // Lines: X1, Y1, X2, Y2; pairs: line 1's four, line 2's four, then X12, Y12.
    std::string words;
    for (size_t i = 0; i < coordinates.size(); ++i) {
        if (i != 0) {
            // Ten values are split before indexes 4 and 8 into groups of four, four and two; a
            // line's four values get commas only.
            words += i == 4 || i == 8 ? "; " : ", ";
        }
        words += platform::Float_To_Str(coordinates[i]);
    }
    return words;
}

// The overall worst and where it lies: the coordinates of the worker it came from, the
// lowest-numbered one among equal deviations (the intersections mode's overall labels hold no
// location of their own).
void Overall_Section(cPage& page, const cRun_Result& run)
{
    page.Heading(2, text::Overall);
    const cWorker_Result* source = nullptr;
    for (const cWorker_Result& worker : run.Workers) {
        // The comparison is exact, so the worker must hold the very value of the overall
        // deviation. Failed workers cannot be the source. When none matches, source stays null and
        // the worker and coordinates cells show "-".
        if (!worker.Failed && worker.Deviation == run.Overall.Deviation &&
            (!source || worker.Number < source->Number)) {
            source = &worker;
        }
    }
    page.Table("overall", {text::Deviation, text::Worker, text::Coordinates, text::Over_Tolerance},
               {{Real_Cell(run.Overall.Deviation),
                 source ? Count_Cell(static_cast<uint64_t>(source->Number)) : cCell{"-", {}},
                 {source ? Coordinates_Text(source->Coordinates) : "-", {}},
                 {Over_Text(run.Over_Tolerance), {}}}});
}

void Workers_Section(cPage& page, const cRun_Result& run)
{
    page.Heading(2, text::Worker_Rows);
    std::vector<std::vector<cCell>> rows;
    for (const cWorker_Result& worker : run.Workers) {
        cCell deviation = Real_Cell(worker.Deviation);
        if (worker.Failed) {
            // Only the visible text is replaced; Exact is kept, so the tooltip of a failed worker
            // still shows the Deviation stored for it.
            deviation.Text = text::Failed;
        }
        rows.push_back({Count_Cell(static_cast<uint64_t>(worker.Number)),
                        Count_Cell(worker.Begin),
                        Count_Cell(worker.End),
                        Count_Cell(worker.Discrete),
                        Count_Cell(static_cast<uint64_t>(worker.Seconds)),
                        Count_Cell(worker.Percent),
                        deviation,
                        {Coordinates_Text(worker.Coordinates), {}},
                        {Over_Text(worker.Over_Tolerance), {}}});
    }
    page.Table("workers",
               {text::Worker, text::Begin, text::End, text::Discrete, text::Seconds, text::Percent,
                text::Deviation, text::Coordinates, text::Over_Tolerance},
               rows);
}

std::string Nearer_Text(int nearer)
{
    // 0 stands for a tie; any other value is printed as the formula's number.
    return nearer == 0 ? std::string(text::Nearer_Tie) : std::to_string(nearer);
}

void Top_Section(cPage& page, const cRun_Details& details)
{
    const bool pairs = details.Mode == cMode::Intersections;
    page.Heading(2, details.Partial ? text::Top_Cases_Partial : text::Top_Cases);
    // The headings are gathered in the order in which the loop below fills its cells: six columns
    // for lines and nine for pairs, which add the formula, the exact point and the nearer formula.
    // A change to one list must be made in the other.
    std::vector<std::string> columns = {text::Rank, text::Worker, text::Deviation};
    if (pairs) {
        columns.push_back(text::Formula);
    }
    columns.insert(columns.end(), {text::Coordinates, text::True_Error, text::True_Error_Ulps});
    if (pairs) {
        columns.insert(columns.end(), {text::Exact_Point, text::Nearer});
    }
    std::vector<std::vector<cCell>> rows;
    for (size_t rank = 0; rank < details.Top_Cases.size(); ++rank) {
        const cTop_Case& c = details.Top_Cases[rank];
        // The rank is the position in Top_Cases counted from 1; the cases are not sorted here.
        std::vector<cCell> row = {Count_Cell(rank + 1), Count_Cell(c.Worker),
                                  Real_Cell(c.Deviation)};
        if (pairs) {
            row.push_back(Count_Cell(c.Formula));
        }
        row.push_back({Coordinates_Text(c.Coordinates), {}});
        // The true error: the worst of a line's four checks, the larger of a pair's formulas.
        const cError* error = nullptr;
        if (c.Line_Truth) {
            // The scan starts from the first check and moves on only for a strictly larger error,
            // so the earliest of equal errors is kept, and its ulps are the ones shown. The
            // pointer refers into the case itself, so nothing is copied.
            error = &c.Line_Truth->Checks[0];
            for (const cError& check : c.Line_Truth->Checks) {
                if (check.Absolute > error->Absolute) {
                    error = &check;
                }
            }
        } else if (c.Pair_Truth) {
            error = &c.Pair_Truth->Larger_Error;
        }
        if (error) {
            row.push_back(Rational_Cell(error->Absolute));
            row.push_back(Ulps_Cell(error->Ulps));
        } else {
            // Two placeholders, one for the error and one for its ulps, keep the later cells under
            // their headings.
            row.insert(row.end(), {{text::No_Truth, {}}, {text::No_Truth, {}}});
        }
        if (pairs && c.Pair_Truth) {
            const cPair_Truth& truth = *c.Pair_Truth;
            // Both coordinates share one cell: the decimals are shown, and the tooltip holds the
            // two fractions in the same order.
            row.push_back({Decimal_Text(truth.X) + ", " + Decimal_Text(truth.Y),
                           Rational_Text(truth.X) + ", " + Rational_Text(truth.Y)});
            row.push_back({Nearer_Text(truth.Nearer_X) + ", " + Nearer_Text(truth.Nearer_Y), {}});
        } else if (pairs) {
            row.insert(row.end(), {{text::No_Truth, {}}, {text::No_Truth, {}}});
        }
        rows.push_back(std::move(row));
    }
    page.Table("top", columns, rows);
}

// Gives rows of two cells, the binade and its count. Zero lies in no binade, so its row comes
// last: counts of 4 for binade 1 and 9 for binade -2 with a zero count of 3 give the rows 1, -2
// and zero. Without a zero count, as for the tail, that row is left out.
std::vector<std::vector<cCell>> Binade_Rows(const cBinade_Counts& counts,
                                            std::optional<uint64_t> zero)
{
    // Highest binade first, as the pictures read.
    std::vector<std::vector<cCell>> rows;
    for (auto it = counts.rbegin(); it != counts.rend(); ++it) {
        rows.push_back({{std::to_string(it->first), {}}, Count_Cell(it->second)});
    }
    if (zero) {
        rows.push_back({{text::Zero, {}}, Count_Cell(*zero)});
    }
    return rows;
}

// Unlike Ulps_Cell, this shows the value through Real_Cell, so a median or maximum has its
// hexadecimal form as a tooltip.
cCell Optional_Ulps(const std::optional<long double>& value)
{
    return value ? Real_Cell(*value) : cCell{text::No_Truth, {}};
}

void Analysis_Section(cPage& page, const cAnalysis& analysis)
{
    page.Heading(2, text::Pictures);
    page.Raw("<figure id=\"figure\">\n");
    // The SVG is already markup and goes in through Raw; escaping it would show its source as text
    // in place of the picture.
    page.Raw(Svg_For_Page(plot::Figure_Bytes(analysis, plot::cPlot_Format::Svg), "figure-"));
    page.Raw("</figure>\n");

    page.Heading(2, text::Figures);
    if (analysis.Histogram) {
        page.Heading(3, text::Checks_By_Binade);
        page.Table("figures-histogram", {text::Binade, text::Count},
                   Binade_Rows(analysis.Histogram->Binades, analysis.Histogram->Zero));
    }
    if (analysis.Tail) {
        page.Heading(3, text::Pairs_By_Binade);
        page.Table("figures-tail", {text::Binade, text::Count},
                   Binade_Rows(analysis.Tail->Binades, std::nullopt));
    }
    // Tested apart from the sample itself, so the warning appears whether or not there are sample
    // figures to follow it.
    if (analysis.Sample_Stopped) {
        page.Paragraph(text::Sample_Stopped, "warning");
    }
    if (analysis.Sample) {
        const cSample& sample = *analysis.Sample;
        page.Heading(3, text::Sample);
        page.Facts("figures-sample", {{text::Sample_Pairs, Count_Cell(sample.Size)},
                                      {text::Analysis_Seed, Count_Cell(sample.Seed)}});
        // The three cells match the headings of the table below: name, median and maximum.
        const auto formula_row = [](const std::string& name, const cFormula_Errors& errors) {
            return std::vector<cCell>{
                {name, {}}, Optional_Ulps(errors.Median), Optional_Ulps(errors.Max)};
        };
        page.Table("figures-formulas", {text::Formula, text::Median_Ulps, text::Max_Ulps},
                   {formula_row(text::Formula_1, sample.Formula_1),
                    formula_row(text::Formula_2, sample.Formula_2)});
        // One row per axis, with the counts in the order of the headings: formula 1, formula 2,
        // tie.
        const auto nearer_row = [](const char* axis, const cNearer& nearer) {
            return std::vector<cCell>{{axis, {}},
                                      Count_Cell(nearer.Formula_1),
                                      Count_Cell(nearer.Formula_2),
                                      Count_Cell(nearer.Tie)};
        };
        page.Table("figures-nearer",
                   {plot::Text_Nearer, text::Formula_1, text::Formula_2, text::Nearer_Tie},
                   {nearer_row("X", sample.Nearer_X), nearer_row("Y", sample.Nearer_Y)});
    }
}

} // namespace

std::string Report_Page(const cReport_Facts& facts)
{
    cPage page;
    // The lang attribute has two values: "en" for English and "ru" for whatever else the current
    // language is.
    const bool english = platform::Current_Language() == platform::cLanguage::English;
    // The charset is declared ahead of the title, so that a browser knows the encoding before it
    // meets text that may not be ASCII.
    page.Raw(std::string("<!DOCTYPE html>\n<html lang=\"") + (english ? "en" : "ru") +
             "\">\n<head>\n<meta charset=\"utf-8\"/>\n<title>");
    // cPage has no method for the title element, so the text is escaped here by hand before Raw
    // takes it.
    page.Raw(plot::Xml_Escaped(text::Title));
    page.Raw("</title>\n<style>\n");
    page.Raw(Style);
    page.Raw("</style>\n</head>\n<body>\n");
    page.Heading(1, text::Title);
    Question_Section(page, facts);
    Run_Section(page, facts);
    Overall_Section(page, facts.Run);
    Workers_Section(page, facts.Run);
    Top_Section(page, facts.Run.Details);
    // A run without an analysis ends with the top cases; the headings for pictures and figures are
    // then absent as well.
    if (facts.Run.Details.Analysis) {
        Analysis_Section(page, *facts.Run.Details.Analysis);
    }
    page.Raw("</body>\n</html>\n");
    return page.Html;
}

} // namespace cli
