/*
 * Converts the PIX API's records to and from JSON. Each LerJson clears its record, parses the text
 * with objetoDe, pulls the fields through a Leitor and clears the record again if a field had the
 * wrong kind, so a failed read leaves no half-filled data. Each AsJSON builds a json object,
 * mostly leaving out fields that are empty or zero, and serialises it with dump. Dates are held as
 * local TDateTime values and amounts travel as text with two decimals.
 */
#include "platform/pix/PixSchemas.h"

#include <QDateTime>
#include <cmath>
#include <nlohmann/json.hpp>

#include "platform/rtl/SysUtils.h"

namespace pix {

using nlohmann::json;

namespace {

std::string s8(const QString& s) { return s.toStdString(); }

// Readers take a field only when it has the expected kind; any other kind fails the whole read.
struct Leitor {
  const json& j;
  // Sticky: readers only ever set it to false. A nested object gets a Leitor with its own flag,
  // which the caller must fold back into the parent's or the error is lost.
  bool ok = true;
  // A missing field and an explicit null both come back as nullptr, which the readers turn into a
  // default without failing. The pointer leads into j, so the document must outlive it.
  const json* campo(const char* nome) const {
    const auto it = j.find(nome);
    return it == j.end() || it->is_null() ? nullptr : &*it;
  }
  QString texto(const char* nome) {
    const json* v = campo(nome);
    if (!v) return {};
    if (v->is_string()) return QString::fromStdString(v->get<std::string>());
    ok = false;
    return {};
  }
  // Takes a number or its text, so 3600 and "3600" both give 3600; a fractional number such as
  // 3600.5 fails the read.
  int64_t inteiro(const char* nome) {
    const json* v = campo(nome);
    if (!v) return 0;
    if (v->is_number_integer()) return v->get<int64_t>();
    if (v->is_string()) {
      bool conv = false;
      const qlonglong n = QString::fromStdString(v->get<std::string>()).toLongLong(&conv);
      if (conv) return n;
    }
    ok = false;
    return 0;
  }
  double valor(const char* nome) {
    const json* v = campo(nome);
    if (!v) return 0;
    if (v->is_number()) return v->get<double>();
    if (v->is_string()) {
      bool conv = false;
      const double d = QString::fromStdString(v->get<std::string>()).toDouble(&conv);
      if (conv && std::isfinite(d)) return d;
    }
    ok = false;
    return 0;
  }
  bool logico(const char* nome) {
    const json* v = campo(nome);
    if (!v) return false;
    if (v->is_boolean()) return v->get<bool>();
    // Integers count as well because cobJson writes modalidadeAlteracao as 1, not true.
    if (v->is_number_integer()) return v->get<int64_t>() != 0;
    ok = false;
    return false;
  }
  // Absent and wrong kind both return nullptr, but only the wrong kind clears ok, so callers can
  // simply skip the block on nullptr.
  const json* objeto(const char* nome) {
    const json* v = campo(nome);
    if (v && !v->is_object()) ok = false;
    return v && v->is_object() ? v : nullptr;
  }
  const json* lista(const char* nome) {
    const json* v = campo(nome);
    if (v && !v->is_array()) ok = false;
    return v && v->is_array() ? v : nullptr;
  }
};

// An invalid date, or one TryEncodeDate refuses, becomes a default TDateTime rather than an error.
TDateTime deQDateTime(const QDateTime& dt) {
  if (!dt.isValid()) return TDateTime();
  const QDate d = dt.date();
  const QTime t = dt.time();
  TDateTime r;
  if (!TryEncodeDate(d.year(), d.month(), d.day(), r)) return TDateTime();
  return TDateTime(r.value + (t.msecsSinceStartOfDay() / MSecsPerDay));
}

TDateTime lerDataHora(const QString& s) {
  if (s.isEmpty()) return TDateTime();
  QDateTime dt = QDateTime::fromString(s, Qt::ISODateWithMs);
  // Text with "Z" or an offset is moved to local time: 12:00Z becomes 09:00 on a machine at UTC-3.
  // Text without an offset is already taken as local and stays as it is. Text that does not parse
  // ends as a default TDateTime and does not fail the read.
  if (dt.timeSpec() != Qt::LocalTime) dt = dt.toLocalTime();
  return deQDateTime(dt);
}

TDateTime lerData(const QString& s) {
  return s.isEmpty() ? TDateTime() : deQDateTime(QDateTime(QDate::fromString(s, Qt::ISODate), QTime(0, 0)));
}

// Zero-padded to the ISO form whatever the locale, e.g. 2024-03-05.
std::string escreverData(TDateTime d) {
  int a, m, dia;
  DecodeDate(d, a, m, dia);
  return QStringLiteral("%1-%2-%3").arg(a, 4, 10, QChar(u'0')).arg(m, 2, 10, QChar(u'0')).arg(dia, 2, 10, QChar(u'0')).toStdString();
}

std::string escreverDataHora(TDateTime d) {
  int a, m, dia, h, mi, s, ms;
  DecodeDateTime(d, a, m, dia, h, mi, s, ms);
  // A plain local QDateTime prints no offset in ISO form. Fixing it to the offset local time has
  // at that moment keeps the clock reading and adds the suffix, e.g.
  // 2024-01-01T09:00:00.000-03:00, which lerDataHora reads back to the same local time.
  return QDateTime(QDate(a, m, dia), QTime(h, mi, s, ms)).toOffsetFromUtc(QDateTime(QDate(a, m, dia), QTime(h, mi, s, ms)).offsetFromUtc())
      .toString(Qt::ISODateWithMs).toStdString();
}

QString tipoCobToString(TACBrPIXTipoCobranca t) {
  return t == tcoCob ? QStringLiteral("cob") : t == tcoCobV ? QStringLiteral("cobv") : QString();
}
// Case does not matter, and an unknown word gives tcoNenhuma without failing the read.
TACBrPIXTipoCobranca stringToTipoCob(const QString& s) {
  const QString l = s.toLower();
  return l == u"cob" ? tcoCob : l == u"cobv" ? tcoCobV : tcoNenhuma;
}

json objetoDe(const QByteArray& texto, bool& ok) {
  // The last argument turns exceptions off: malformed or empty text yields a discarded value,
  // caught on the next line. An array or a bare value at the top level is refused too.
  json j = json::parse(texto.constData(), texto.constData() + texto.size(), nullptr, false);
  ok = !j.is_discarded() && j.is_object();
  return ok ? j : json::object();
}

void devedorJson(json& j, const TACBrPIXDevedor& d) {
  // With none of the three known, "devedor" is left out instead of being sent as an empty object.
  if (d.cpf.isEmpty() && d.cnpj.isEmpty() && d.nome.isEmpty()) return;
  json o = json::object();
  if (!d.cpf.isEmpty()) o["cpf"] = s8(d.cpf);
  if (!d.cnpj.isEmpty()) o["cnpj"] = s8(d.cnpj);
  if (!d.nome.isEmpty()) o["nome"] = s8(d.nome);
  j["devedor"] = o;
}

void lerDevedor(Leitor& l, TACBrPIXDevedor& d) {
  if (const json* o = l.objeto("devedor")) {
    Leitor ld{*o};
    d.cpf = ld.texto("cpf");
    d.cnpj = ld.texto("cnpj");
    d.nome = ld.texto("nome");
    // Without this merge a number in "cpf", say, would pass unnoticed, since ld keeps its own
    // flag.
    l.ok = l.ok && ld.ok;
  }
}

// Serves both a location read alone and the "loc" nested in a charge. On failure r may be partly
// filled; clearing it is left to the caller.
bool lerLoc(const json& j, TACBrPIXLocationCompleta& r) {
  Leitor l{j};
  r.id = l.inteiro("id");
  r.location = l.texto("location");
  r.tipoCob = stringToTipoCob(l.texto("tipoCob"));
  r.txId = l.texto("txid");
  r.criacao = lerDataHora(l.texto("criacao"));
  return l.ok;
}

json locJson(const TACBrPIXLocationCompleta& r) {
  json j = json::object();
  // Zero, empty and tcoNenhuma mean "not set" here, so a blank record gives {}.
  if (r.id) j["id"] = r.id;
  if (!r.txId.isEmpty()) j["txid"] = s8(r.txId);
  if (!r.location.isEmpty()) j["location"] = s8(r.location);
  if (r.tipoCob != tcoNenhuma) j["tipoCob"] = s8(tipoCobToString(r.tipoCob));
  if (r.criacao.value != 0) j["criacao"] = escreverDataHora(r.criacao);
  return j;
}

// Compact output. Invalid UTF-8 is replaced by U+FFFD, where the default handler would throw.
std::string dump(const json& j) { return j.dump(-1, ' ', false, json::error_handler_t::replace); }

}  // namespace

// Rounds to cents and keeps both decimals with a point in any locale: 12.5 gives "12.50".
QString ValorPix(double v) { return QString::number(double(Round(v * 100)) / 100, 'f', 2); }

QString StatusCobrancaToString(TACBrPIXStatusCobranca s) {
  switch (s) {
    case stcATIVA: return QStringLiteral("ATIVA");
    case stcCONCLUIDA: return QStringLiteral("CONCLUIDA");
    case stcREMOVIDA_PELO_USUARIO_RECEBEDOR: return QStringLiteral("REMOVIDA_PELO_USUARIO_RECEBEDOR");
    case stcREMOVIDA_PELO_PSP: return QStringLiteral("REMOVIDA_PELO_PSP");
    default: return {};
  }
}

TACBrPIXStatusCobranca StringToStatusCobranca(const QString& s) {
  // Compares against StatusCobrancaToString, so both directions share one spelling. A new status
  // has to be added to this list and to that switch; text matching none gives stcNENHUM and the
  // read goes on.
  for (auto st : {stcATIVA, stcCONCLUIDA, stcREMOVIDA_PELO_USUARIO_RECEBEDOR, stcREMOVIDA_PELO_PSP})
    if (s.compare(StatusCobrancaToString(st), Qt::CaseInsensitive) == 0) return st;
  return stcNENHUM;
}

// ---------------------------------------------------------------- problem report

bool TACBrPIXProblema::LerJson(const QByteArray& texto) {
  Clear();
  bool ok = false;
  const json j = objetoDe(texto, ok);
  if (!ok) return false;
  Leitor l{j};
  type = l.texto("type");
  title = l.texto("title");
  status = int(l.inteiro("status"));
  detail = l.texto("detail");
  correlationId = l.texto("correlationId");
  if (const json* v = l.lista("violacoes")) {
    for (const json& e : *v) {
      // One entry that is not an object fails the whole report, not just that entry.
      if (!e.is_object()) { l.ok = false; break; }
      Leitor le{e};
      violacoes.push_back({le.texto("razao"), le.texto("propriedade"), le.texto("valor")});
      l.ok = l.ok && le.ok;
    }
  }
  if (!l.ok) Clear();
  return l.ok;
}

QByteArray TACBrPIXProblema::AsJSON() const {
  json j = json::object();
  if (!type.isEmpty()) j["type"] = s8(type);
  if (!title.isEmpty()) j["title"] = s8(title);
  if (status) j["status"] = status;
  if (!detail.isEmpty()) j["detail"] = s8(detail);
  if (!correlationId.isEmpty()) j["correlationId"] = s8(correlationId);
  if (!violacoes.empty()) {
    json v = json::array();
    // Each entry becomes an object with all three names, even where a value is empty.
    for (const auto& e : violacoes) v.push_back({{"razao", s8(e.razao)}, {"propriedade", s8(e.propriedade)}, {"valor", s8(e.valor)}});
    j["violacoes"] = v;
  }
  return QByteArray::fromStdString(dump(j));
}

// ---------------------------------------------------------------- location

QByteArray TACBrPIXLocation::AsJSON() const {
  json j = json::object();
  if (tipoCob != tcoNenhuma) j["tipoCob"] = s8(tipoCobToString(tipoCob));
  return QByteArray::fromStdString(dump(j));
}

bool TACBrPIXLocationCompleta::LerJson(const QByteArray& texto) {
  Clear();
  bool ok = false;
  const json j = objetoDe(texto, ok);
  // lerLoc may have filled some fields before failing, so the record is cleared in either case.
  if (!ok || !lerLoc(j, *this)) {
    Clear();
    return false;
  }
  return true;
}

QByteArray TACBrPIXLocationCompleta::AsJSON() const { return QByteArray::fromStdString(dump(locJson(*this))); }

// ---------------------------------------------------------------- immediate charge

namespace {

// The part shared by a charge request and the full charge, which adds its own fields on top. The
// amount is written even when it is zero.
json cobJson(const TACBrPIXCobSolicitada& c) {
  json j = json::object();
  if (c.expiracao) j["calendario"] = {{"expiracao", c.expiracao}};
  devedorJson(j, c.devedor);
  json v = {{"original", s8(ValorPix(c.original))}};
  if (c.modalidadeAlteracao) v["modalidadeAlteracao"] = 1;
  j["valor"] = v;
  if (!c.chave.isEmpty()) j["chave"] = s8(c.chave);
  if (!c.solicitacaoPagador.isEmpty()) j["solicitacaoPagador"] = s8(c.solicitacaoPagador);
  return j;
}

}  // namespace

QByteArray TACBrPIXCobSolicitada::AsJSON() const { return QByteArray::fromStdString(dump(cobJson(*this))); }

QByteArray TACBrPIXCobCompleta::AsJSON() const {
  json j = cobJson(*this);
  // Indexing creates "calendario" when cobJson left it out because expiracao was 0, and otherwise
  // adds to the object already there.
  if (criacao.value != 0) j["calendario"]["criacao"] = escreverDataHora(criacao);
  if (!txid.isEmpty()) j["txid"] = s8(txid);
  j["revisao"] = revisao;
  // The id decides: a loc with id 0 is not written, even if its other fields are filled.
  if (loc.id) j["loc"] = locJson(loc);
  if (!location.isEmpty()) j["location"] = s8(location);
  if (status != stcNENHUM) j["status"] = s8(StatusCobrancaToString(status));
  if (!pixCopiaECola.isEmpty()) j["pixCopiaECola"] = s8(pixCopiaECola);
  if (!pix.empty()) {
    json a = json::array();
    for (const auto& p : pix)
      a.push_back({{"endToEndId", s8(p.endToEndId)}, {"txid", s8(p.txid)}, {"valor", s8(ValorPix(p.valor))},
                   {"horario", escreverDataHora(p.horario)}});
    j["pix"] = a;
  }
  return QByteArray::fromStdString(dump(j));
}

bool TACBrPIXCobCompleta::LerJson(const QByteArray& texto) {
  Clear();
  bool ok = false;
  const json j = objetoDe(texto, ok);
  if (!ok) return false;
  Leitor l{j};
  if (const json* c = l.objeto("calendario")) {
    Leitor lc{*c};
    expiracao = int(lc.inteiro("expiracao"));
    criacao = lerDataHora(lc.texto("criacao"));
    l.ok = l.ok && lc.ok;
  }
  lerDevedor(l, devedor);
  if (const json* v = l.objeto("valor")) {
    Leitor lv{*v};
    original = lv.valor("original");
    modalidadeAlteracao = lv.logico("modalidadeAlteracao");
    l.ok = l.ok && lv.ok;
  }
  chave = l.texto("chave");
  solicitacaoPagador = l.texto("solicitacaoPagador");
  txid = l.texto("txid");
  revisao = int(l.inteiro("revisao"));
  location = l.texto("location");
  status = StringToStatusCobranca(l.texto("status"));
  pixCopiaECola = l.texto("pixCopiaECola");
  // lerLoc stands before l.ok so that it runs even after an earlier failure, and its result is
  // merged without losing that failure.
  if (const json* o = l.objeto("loc")) l.ok = lerLoc(*o, loc) && l.ok;
  if (const json* a = l.lista("pix")) {
    for (const json& e : *a) {
      if (!e.is_object()) { l.ok = false; break; }
      Leitor le{e};
      TACBrPIXPagamento p;
      p.endToEndId = le.texto("endToEndId");
      p.txid = le.texto("txid");
      p.valor = le.valor("valor");
      p.horario = lerDataHora(le.texto("horario"));
      pix.push_back(p);
      l.ok = l.ok && le.ok;
    }
  }
  // A wrong kind anywhere, even in a single payment of the list, discards the whole charge.
  if (!l.ok) Clear();
  return l.ok;
}

// ---------------------------------------------------------------- due charge

QByteArray TACBrPIXCobVSolicitada::AsJSON() const {
  json j = json::object();
  json cal = {{"dataDeVencimento", escreverData(dataDeVencimento)}};
  if (validadeAposVencimento) cal["validadeAposVencimento"] = validadeAposVencimento;
  j["calendario"] = cal;
  devedorJson(j, devedor);
  json v = {{"original", s8(ValorPix(original))}};
  // Writes a fine or interest block into v; modalidade 0 means none. With modalidade 2 and
  // valorPerc 1 it writes {"modalidade":2,"valorPerc":"1.00"}.
  auto modalidade = [&v](const char* nome, const TACBrPIXModalidadeValor& m) {
    if (m.modalidade) v[nome] = {{"modalidade", m.modalidade}, {"valorPerc", s8(ValorPix(m.valorPerc))}};
  };
  modalidade("multa", multa);
  modalidade("juros", juros);
  if (desconto.modalidade) {
    json d = {{"modalidade", desconto.modalidade}};
    // Dated discounts take the place of the single valorPerc, so the two are never sent together.
    // With desconto.modalidade at 0 the dated list is not written at all.
    if (!descontosDataFixa.empty()) {
      json a = json::array();
      for (const auto& e : descontosDataFixa) a.push_back({{"data", escreverData(e.data)}, {"valorPerc", s8(ValorPix(e.valorPerc))}});
      d["descontoDataFixa"] = a;
    } else {
      d["valorPerc"] = s8(ValorPix(desconto.valorPerc));
    }
    v["desconto"] = d;
  }
  j["valor"] = v;
  if (!chave.isEmpty()) j["chave"] = s8(chave);
  if (!solicitacaoPagador.isEmpty()) j["solicitacaoPagador"] = s8(solicitacaoPagador);
  return QByteArray::fromStdString(dump(j));
}

// Sends the status alone, or {} when it is stcNENHUM.
QByteArray TACBrPIXCobVRevisada::AsJSON() const {
  json j = json::object();
  if (status != stcNENHUM) j["status"] = s8(StatusCobrancaToString(status));
  return QByteArray::fromStdString(dump(j));
}

bool TACBrPIXCobVGerada::LerJson(const QByteArray& texto) {
  Clear();
  bool ok = false;
  const json j = objetoDe(texto, ok);
  if (!ok) return false;
  Leitor l{j};
  if (const json* c = l.objeto("calendario")) {
    Leitor lc{*c};
    dataDeVencimento = lerData(lc.texto("dataDeVencimento"));
    validadeAposVencimento = int(lc.inteiro("validadeAposVencimento"));
    l.ok = l.ok && lc.ok;
  }
  lerDevedor(l, devedor);
  if (const json* v = l.objeto("valor")) {
    Leitor lv{*v};
    // Of the amounts only the original is read; fine, interest and discount in the answer are
    // ignored.
    original = lv.valor("original");
    l.ok = l.ok && lv.ok;
  }
  chave = l.texto("chave");
  txid = l.texto("txid");
  revisao = int(l.inteiro("revisao"));
  status = StringToStatusCobranca(l.texto("status"));
  pixCopiaECola = l.texto("pixCopiaECola");
  if (const json* o = l.objeto("loc")) l.ok = lerLoc(*o, loc) && l.ok;
  if (!l.ok) Clear();
  return l.ok;
}

// ---------------------------------------------------------------- token

bool TACBrPIXRespostaToken::LerJson(const QByteArray& texto) {
  Clear();
  bool ok = false;
  const json j = objetoDe(texto, ok);
  if (!ok) return false;
  Leitor l{j};
  access_token = l.texto("access_token");
  refresh_token = l.texto("refresh_token");
  token_type = l.texto("token_type");
  expires_in = l.inteiro("expires_in");
  // True means the fields present had the right kinds, not that a token came: an object without
  // access_token also succeeds and leaves it empty, so callers must check the token itself.
  if (!l.ok) Clear();
  return l.ok;
}

}  // namespace pix
