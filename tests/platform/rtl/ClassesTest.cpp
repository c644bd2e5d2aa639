/*
 * Checks TStringList in four roles: a list of lines, a store of name=value pairs, a delimited text
 * and a file. Text goes in through a setter such as SetText or SetCommaText and is mostly read
 * back with ToQStringList, so splitting and storage are checked together. Steps inside one test
 * build on each other: an insert, a removal or a change of mode alters the positions and rules
 * that the next expectations rely on.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "platform/rtl/Classes.h"
#include "platform/rtl/SysUtils.h"

namespace {

TEST(TStringList, TextUsesCrLfAndSplitsAnyBreak) {
  TStringList l{"a", "b"};
  EXPECT_EQ(l.Text(), "a\r\nb\r\n");
  const struct {
    const char* text;
    QStringList lines;
  } cases[] = {
      {"x\ny\r\nz", {"x", "y", "z"}},
      {"a\r\n", {"a"}},
      {"a\r\n\r\nb", {"a", "", "b"}},
      {"a\rb", {"a", "b"}},
      {"", {}},
  };
  for (const auto& c : cases) {
    l.SetText(c.text);
    EXPECT_EQ(l.ToQStringList(), c.lines) << c.text;
  }
}

// The first "=" ends the name, so "PATH=a=b" has the value "a=b". A line without "=" and a line
// that begins with it both give an empty name.
TEST(TStringList, NameValueLinesMatchNamesWithoutCase) {
  TStringList l;
  l.SetText("SERVER NAME=db01\r\nUSER NAME=tavro\r\nsem separador\r\n=vazio\r\nPATH=a=b");
  EXPECT_EQ(l.Values("server name"), "db01");
  EXPECT_EQ(l.IndexOfName("User Name"), 1);
  EXPECT_EQ(l.Values("PATH"), "a=b");
  EXPECT_EQ(l.Values("ausente"), "");
  EXPECT_EQ(l.IndexOfName("ausente"), -1);
  EXPECT_EQ(l.Names(2), "");
  EXPECT_EQ(l.Names(3), "");
  EXPECT_EQ(l.ValueFromIndex(4), "a=b");

  // The whole line is rewritten, so the name takes the spelling of this call and "USER NAME"
  // becomes "user name". A name not in the list is appended as a new line.
  l.SetValues("user name", "outro");
  EXPECT_EQ(l.Strings(1), "user name=outro");
  l.SetValues("LANGUAGE", "1");
  EXPECT_EQ(l.Strings(l.Count() - 1), "LANGUAGE=1");
  l.SetValues("server name", "");  // an empty value removes the line
  EXPECT_EQ(l.IndexOfName("SERVER NAME"), -1);
  EXPECT_EQ(l.IndexOf("SEM SEPARADOR"), 1);
}

TEST(TStringList, IndexErrorsRaiseListError) {
  TStringList l{"a"};
  try {
    (void)l.Strings(5);
    FAIL() << "no exception";
  } catch (const EStringListError& e) {
    EXPECT_EQ(e.Message(), "List index out of bounds (5)");
  }
  EXPECT_THROW(l.Delete(-1), EStringListError);
  // Insert accepts an index from 0 to Count. With one item, 2 raises, while 1 appends.
  EXPECT_THROW(l.Insert(2, "x"), EStringListError);
  l.Insert(1, "b");
  l.Insert(0, "z");
  EXPECT_EQ(l.ToQStringList(), QStringList({"z", "a", "b"}));
  l.Delete(0);
  EXPECT_EQ(l.ToQStringList(), QStringList({"a", "b"}));
}

TEST(TStringList, CommaTextQuotesWhereNeeded) {
  TStringList l{"a b", "c", "d\"e", ""};
  // Blanks and quotes force quoting, and an inner quote is doubled. The last empty item shows only
  // as the closing comma.
  EXPECT_EQ(l.CommaText(), "\"a b\",c,\"d\"\"e\",");
  const struct {
    const char* text;
    QStringList items;
  } cases[] = {
      {"a, \"b c\",d", {"a", "b c", "d"}},
      {"a b", {"a", "b"}},
      {"\"x\"\"y\"", {"x\"y"}},
      {"a,", {"a", ""}},
      {"", {}},
  };
  for (const auto& c : cases) {
    l.SetCommaText(c.text);
    EXPECT_EQ(l.ToQStringList(), c.items) << c.text;
  }
  // Without the strict mode a blank separates too, as "a b" did above. With it only ";" splits, so
  // "a b" stays one item.
  l.SetDelimiter(u';');
  l.SetStrictDelimiter(true);
  l.SetDelimitedText("a b;c");
  EXPECT_EQ(l.ToQStringList(), QStringList({"a b", "c"}));
}

TEST(TStringList, SortedListsFindAndDropDuplicates) {
  TStringList l;
  // In a sorted list Add returns the place the text took: "banana" goes to 0 before "pera", and
  // "uva" to 2. An ignored duplicate returns the place of the item already there.
  l.SetSorted(true);
  EXPECT_EQ(l.Add("pera"), 0);
  EXPECT_EQ(l.Add("banana"), 0);
  EXPECT_EQ(l.Add("uva"), 2);
  EXPECT_EQ(l.Add("Banana"), 0);  // ignored: same text without case
  EXPECT_EQ(l.Count(), 3);
  EXPECT_EQ(l.IndexOf("UVA"), 2);
  // A caller may not choose the position while the list is sorted, since that could break the
  // order.
  EXPECT_THROW(l.Insert(0, "x"), EStringListError);
  l.SetDuplicates(dupError);
  EXPECT_THROW(l.Add("pera"), EStringListError);
  l.SetDuplicates(dupAccept);
  l.Add("pera");
  EXPECT_EQ(l.ToQStringList(), QStringList({"banana", "pera", "pera", "uva"}));
}

TEST(TStringList, FilesRoundTripInUtf8) {
  QTemporaryDir dir;
  const QString path = dir.filePath("lista.txt");
  TStringList l{"ação", "linha 2"};
  l.SaveToFile(path);
  TStringList r;
  r.LoadFromFile(path);
  EXPECT_EQ(r.ToQStringList(), l.ToQStringList());
  EXPECT_THROW(r.LoadFromFile(dir.filePath("nao/existe.txt")), Exception);
}

}  // namespace
