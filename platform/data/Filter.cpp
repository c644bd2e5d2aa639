// The record filter of a dataset: the text read into comparisons, the rows it lets through.
#include "platform/data/DB.h"

#include <utility>

namespace {

// A cursor over the filter text. SetFilter also moves i itself between calls, and s is a
// reference, so the text must outlive the reader.
struct Leitor {
  const QString& s;
  int i = 0;

  void espacos() {
    while (i < s.size() && s[i].isSpace()) ++i;
  }
  bool fim() {
    espacos();
    return i >= s.size();
  }
  // A word that stands alone (AND, OR), case aside.
  bool palavra(const char* w) {
    espacos();
    const QLatin1String p(w);
    if (s.mid(i, p.size()).compare(p, Qt::CaseInsensitive) != 0) return false;
    const int depois = i + int(p.size());
    // The word must end here, so "ORDEM" is not taken for OR. On failure i stays before the word,
    // which lets SetFilter try AND after OR.
    if (depois < s.size() && (s[depois].isLetterOrNumber() || s[depois] == u'_')) return false;
    i = depois;
    return true;
  }
};

[[noreturn]] void invalido(const QString& texto, const QString& motivo) {
  throw EDatabaseError(QStringLiteral("Filtro inválido (%1): %2").arg(motivo, texto));
}

}  // namespace

// Reads the text into alternatives joined by OR, each a list of terms joined by AND: "A=1 AND B=2
// OR C=3" gives {A=1, B=2} and {C=3}. There are no parentheses. Parsing fills a local list, so a
// syntax error leaves the current filter as it was, and blank text gives no alternatives.
void TDataSet::SetFilter(const QString& text) {
  std::vector<std::vector<FilterTerm>> termos;
  Leitor l{text};
  if (!l.fim()) {
    termos.emplace_back();
    for (;;) {
      FilterTerm t;
      l.espacos();
      const int nome = l.i;
      while (l.i < text.size() && (text[l.i].isLetterOrNumber() || text[l.i] == u'_' || text[l.i] == u'.')) ++l.i;
      if (l.i == nome) invalido(text, QStringLiteral("falta o campo"));
      t.field = text.mid(nome, l.i - nome);
      l.espacos();
      // Two-character operators come first; otherwise "<=" would match "<" and leave "=" in front
      // of the value.
      static const struct {
        const char* texto;
        FilterTerm::Op op;
      } kOps[] = {{"<>", FilterTerm::Ne}, {"<=", FilterTerm::Le}, {">=", FilterTerm::Ge},
                  {"=", FilterTerm::Eq},  {"<", FilterTerm::Lt},  {">", FilterTerm::Gt}};
      bool achou = false;
      for (const auto& o : kOps)
        if (text.mid(l.i, int(std::strlen(o.texto))) == QLatin1String(o.texto)) {
          t.op = o.op;
          l.i += int(std::strlen(o.texto));
          achou = true;
          break;
        }
      if (!achou) invalido(text, QStringLiteral("falta o operador"));
      l.espacos();
      if (l.i < text.size() && text[l.i] == u'\'') {
        QString valor;
        for (++l.i;; ++l.i) {
          if (l.i >= text.size()) invalido(text, QStringLiteral("texto sem fim"));
          if (text[l.i] == u'\'') {
            // A doubled quote stands for one quote inside the text, so 'D''Oeste' is read as
            // D'Oeste.
            if (l.i + 1 < text.size() && text[l.i + 1] == u'\'') {
              valor += u'\'';
              ++l.i;
              continue;
            }
            ++l.i;
            break;
          }
          valor += text[l.i];
        }
        t.value = Variant(valor);
      } else {
        const int inicio = l.i;
        if (l.i < text.size() && (text[l.i] == u'-' || text[l.i] == u'+')) ++l.i;
        while (l.i < text.size() && (text[l.i].isDigit() || text[l.i] == u'.')) ++l.i;
        bool ok = false;
        const double n = text.mid(inicio, l.i - inicio).toDouble(&ok);
        if (!ok) invalido(text, QStringLiteral("falta o valor"));
        t.value = Variant(n);
      }
      termos.back().push_back(std::move(t));
      if (l.fim()) break;
      if (l.palavra("OR")) termos.emplace_back();
      else if (!l.palavra("AND")) invalido(text, QStringLiteral("esperado AND ou OR"));
    }
  }
  // Going from no filter to no filter must not move the cursor to the first record.
  const bool naoMuda = termos.empty() && filterTerms_.empty();
  // After the swap termos holds the old filter, which is what the catch below puts back.
  std::swap(filterTerms_, termos);
  if (filtered_ && state_ != dsInactive && !naoMuda) {
    CheckBrowseMode();
    try {
      resolveFilter();
    } catch (...) {
      std::swap(filterTerms_, termos);  // a name that is no field keeps the filter there was
      throw;
    }
    filterText_ = text;
    First();
    return;
  }
  filterText_ = text;
}

void TDataSet::SetFiltered(bool on) {
  if (on == filtered_) return;
  if (state_ == dsInactive) {
    filtered_ = on;
    return;
  }
  CheckBrowseMode();
  filtered_ = on;
  // The names are bound only now, so a bad one shows up here; the filter is then switched off and
  // the error goes on to the caller.
  try {
    if (on) resolveFilter();
  } catch (...) {
    filtered_ = false;
    throw;
  }
  First();
}

// Binds each term to its field. Only fkData fields are accepted, since passesFilter reads values
// straight from the row store by slot.
void TDataSet::resolveFilter() {
  for (auto& alternativa : filterTerms_)
    for (FilterTerm& t : alternativa) {
      TField* f = FieldByName(t.field);
      if (f->fieldKind_ != fkData) error(QStringLiteral("O filtro só lê campos do banco: ") + t.field);
      t.bound = f;
    }
}

namespace {

// A null value fails every comparison, <> included. The filter value decides the kind: quoted text
// compares as case-sensitive text, so '10' sorts before '9', and a number compares as a number.
// The cases are the integer values of FilterTerm::Op and must follow that enum's order.
bool Passa(const Variant& v, const Variant& valor, int op) noexcept {
  if (v.IsNull() || v.IsEmpty()) return false;
  try {
    int c;
    if (valor.IsStr()) {
      c = v.AsString().compare(valor.AsString());
    } else {
      const double a = v.AsFloat(), b = valor.AsFloat();
      c = a < b ? -1 : a > b ? 1 : 0;
    }
    switch (op) {
      case 0: return c == 0;
      case 1: return c != 0;
      case 2: return c < 0;
      case 3: return c > 0;
      case 4: return c <= 0;
      default: return c >= 0;
    }
  } catch (...) {
    return false;  // a text that is no number fails a comparison with a number
  }
}

}  // namespace

// One alternative with all its terms true is enough. An unbound term counts as false, and with no
// alternatives the result is false.
bool TDataSet::passesFilter(int r) const noexcept {
  for (const auto& alternativa : filterTerms_) {
    bool todos = true;
    for (const FilterTerm& t : alternativa)
      if (!t.bound || !Passa(store_.value(row(r), t.bound->slot_), t.value, t.op)) {
        todos = false;
        break;
      }
    if (todos) return true;
  }
  return false;
}

int TDataSet::countVisible() const {
  int n = 0;
  for (int r = 0; r < rowCount(); ++r)
    if (visible(r)) ++n;
  return n;
}

void TDataSet::leaveHiddenRow() {
  // Looks below the cursor first, then above. With five rows and only 0 and 1 visible, a cursor on
  // 3 goes to 1. If no row is visible, cur_ turns negative and both end flags are set.
  if (!filtering() || cur_ < 0 || visible(cur_)) return;
  int n = nextVisible(cur_ + 1);
  if (n < 0) n = prevVisible(cur_ - 1);
  cur_ = n;
  bof_ = eof_ = n < 0;
}
