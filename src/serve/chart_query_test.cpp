/*
 * Turns request parameters into chart arguments with ChartFromQuery and checks either the
 * arguments or the exact error text, then checks the links that QueryWith and UrlEncode build. No
 * chart is drawn: the checks stop at what the option parser has filled in. An empty result means
 * success, so the tests that look at the arguments assert it first, because the arguments say
 * nothing useful after an error. Each request gets fresh arguments, so that no setting carries
 * over from the one before.
 */
#include "serve/chart_query.h"

#include <gtest/gtest.h>

namespace zt::serve {
namespace {

// The folder and the limit differ from the defaults of ChartDefaults ("." and 1000), so a test can
// tell that the given values were used.
ChartDefaults Defaults() {
  ChartDefaults d;
  d.dir = "/family";
  d.mostRows = 500;
  return d;
}

TEST(ChartQuery, APersonAloneIsAnHtmlPageOfTheMostRowsOverTheServersFolder) {
  render::ChartArgs args;
  ASSERT_EQ(ChartFromQuery({{"person", "12"}}, Defaults(), args), "");
  EXPECT_EQ(args.session.person, "12");
  EXPECT_EQ(args.session.dir, "/family");
  EXPECT_EQ(args.output, "-");
  EXPECT_EQ(render::OutputFormat(args), "html");
  // No rows parameter was given, so the server's limit itself becomes the number of rows.
  EXPECT_EQ(args.session.rows, 500);
}

TEST(ChartQuery, ParametersAreTheCommandLinesOptions) {
  render::ChartArgs args;
  // The two switches show both ways to give an option without a value: empty, as in a link, and
  // "on", as a ticked check box sends it.
  ASSERT_EQ(ChartFromQuery({{"person", "/I7"},
                            {"scale", "1"},
                            {"no-dots", ""},
                            {"numbers", "on"},
                            {"format", "pdf"},
                            {"paper", "letter"},
                            {"rows", "40"}},
                           Defaults(), args),
            "");
  EXPECT_EQ(args.session.person, "/I7");
  EXPECT_EQ(args.session.answers.yearsPerSpace, "1");
  EXPECT_EQ(args.session.answers.showDots, "N");
  EXPECT_TRUE(args.numbers);
  EXPECT_EQ(render::OutputFormat(args), "pdf");
  EXPECT_EQ(args.paper, "letter");
  EXPECT_EQ(args.session.rows, 40);
}

TEST(ChartQuery, TheSelectionsAreParametersToo) {
  render::ChartArgs args;
  ASSERT_EQ(ChartFromQuery({{"person", "1"}, {"descendants", "3"}}, Defaults(), args), "");
  EXPECT_EQ(args.session.who.kind, chart::WhoSettings::Kind::kDescendants);
  // Reset before reuse, or the kind set by the first request could make the next check pass by
  // itself.
  args = {};
  ASSERT_EQ(ChartFromQuery({{"person", "1"}, {"descendants", ""}}, Defaults(), args), "");
  EXPECT_EQ(args.session.who.kind, chart::WhoSettings::Kind::kDescendants);
  args = {};
  ASSERT_EQ(ChartFromQuery({{"people", "1,2"}}, Defaults(), args), "");
  EXPECT_EQ(args.session.who.kind, chart::WhoSettings::Kind::kPeople);
}

TEST(ChartQuery, TheLivingAreKeptAsTheFormatKeepsThemUnlessAsked) {
  const struct {
    QueryParameters query;
    chart::LivingMode living;
  } cases[] = {
      {{{"person", "1"}}, render::LivingDefault("html")},
      {{{"person", "1"}, {"format", "svg"}}, render::LivingDefault("svg")},
      {{{"person", "1"}, {"format", "csv"}}, render::LivingDefault("csv")},
      {{{"person", "1"}, {"living", "hide"}}, chart::LivingMode::kHide},
      {{{"person", "1"}, {"format", "json"}, {"living", "initials"}}, chart::LivingMode::kInitials},
  };
  // The format is printed on a failure because the cases have no names of their own.
  for (const auto& c : cases) {
    render::ChartArgs args;
    ASSERT_EQ(ChartFromQuery(c.query, Defaults(), args), "");
    EXPECT_EQ(args.session.living, c.living) << render::OutputFormat(args);
  }
  // Guards the table above: if a web page kept everything by default, its first row would no
  // longer show that the living are held back.
  EXPECT_NE(render::LivingDefault("html"), chart::LivingMode::kFull);
}

TEST(ChartQuery, TheServersOwnOptionsCannotBeUndone) {
  ChartDefaults d = Defaults();
  // The parser receives --scale=1 from the request and then --scale=2 from the server, and the
  // later one wins.
  d.options = {"--scale=2"};
  render::ChartArgs args;
  ASSERT_EQ(ChartFromQuery({{"person", "1"}, {"scale", "1"}}, d, args), "");
  EXPECT_EQ(args.session.answers.yearsPerSpace, "2");
}

TEST(ChartQuery, RefusesWhatNamesAFileAndWhatItDoesNotKnow) {
  // Some texts are ChartFromQuery's own and some, such as "no PERSON given", come from the option
  // parser and are passed on unchanged, so a new wording there fails here.
  const struct {
    QueryParameters query;
    std::string error;
  } cases[] = {
      {{}, "no PERSON given"},
      {{{"person", ""}}, "no person given"},
      {{{"person", "1"}, {"o", "/tmp/x.svg"}}, "unknown parameter o"},
      {{{"person", "1"}, {"events", "/etc/passwd"}}, "the parameter events is not taken here"},
      {{{"person", "1"}, {"dir", "/"}}, "the parameter dir is not taken here"},
      {{{"person", "1"}, {"print", ""}}, "the parameter print is not taken here"},
      {{{"person", "1"}, {"help", ""}}, "the parameter help is not taken here"},
      {{{"person", "1"}, {"version", ""}}, "the parameter version is not taken here"},
      {{{"person", "1"}, {"--scale", "1"}}, "unknown parameter --scale"},
      {{{"person", "1"}, {"Scale", "1"}}, "unknown parameter Scale"},
      {{{"person", "1"}, {"no-such", "1"}}, "unknown parameter no-such"},
      {{{"person", "1"}, {"person", "2"}}, "the parameter person is given twice"},
      {{{"person", "1"}, {"no-dots", "yes"}}, "no-dots takes no value"},
      {{{"person", "1"}, {"scale", "9"}}, "--scale is 1, 2 or 3"},
      {{{"person", "1"}, {"rows", "501"}}, "a chart here has at most 500 rows"},
      {{{"person", "1"}, {"format", "exe"}},
       "--format is one of txt, svg, pdf, png, html, csv, json"},
      {{{"person", "1"}, {"dpi", "300"}}, "--dpi is for png output, not html"},
      {{{"people-file", "/etc/passwd"}}, "the parameter people-file is not taken here"},
      {{{"person", "1"}, {"people", "2,3"}}, "--people and --people-file take the place of PERSON"},
  };
  for (const auto& c : cases) {
    render::ChartArgs args;
    // EXPECT rather than ASSERT, so that one wrong text does not hide the cases after it.
    EXPECT_EQ(ChartFromQuery(c.query, Defaults(), args), c.error) << c.error;
  }
}

TEST(ChartQuery, ALinkChangesOneParameterAndEncodesTheRest) {
  const QueryParameters query = {{"person", "Anna M\xC3\xBCller"}, {"scale", "1"}};
  // The two bytes of the accented letter are encoded one by one. A parameter that was not there
  // goes to the end, while a changed one keeps its place.
  EXPECT_EQ(QueryWith(query, "format", "pdf"), "person=Anna%20M%C3%BCller&scale=1&format=pdf");
  EXPECT_EQ(QueryWith(query, "scale", "2"), "person=Anna%20M%C3%BCller&scale=2");
  EXPECT_EQ(QueryWith(query, "scale", "", true), "person=Anna%20M%C3%BCller");
  EXPECT_EQ(UrlEncode("<a href=\"x\">&'"), "%3Ca%20href%3D%22x%22%3E%26%27");
}

}  // namespace
}  // namespace zt::serve
