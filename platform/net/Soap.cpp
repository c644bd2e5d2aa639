/*
 * Turns objects described by run-time class tables into SOAP 1.1 envelopes, posts them and reads
 * the answers back into objects of the same kind. A Classe flattens its own and inherited fields
 * into one list, and a TRemotable holds one value per entry of it, so one index serves both field
 * and value. The writer and the reader walk that list, not the XML, to decide what to emit or look
 * for. TSoapCliente::Chamar joins the parts: Envelope, the HTTP post, then LerResposta. Registro
 * keeps the descriptions for lookup by name across the process.
 */
#include "platform/net/Soap.h"

#include <pugixml.hpp>

#include <charconv>
#include <cmath>
#include <cstdio>

#include "platform/net/HttpClient.h"

namespace net::soap {

namespace {

// Peers compare namespace names character by character, so these texts are identifiers and must
// not be altered.
constexpr const char* kSoap11 = "http://schemas.xmlsoap.org/soap/envelope/";
constexpr const char* kXsi = "http://www.w3.org/2001/XMLSchema-instance";
constexpr const char* kXsd = "http://www.w3.org/2001/XMLSchema";

// pugixml may deliver the document in several pieces, hence the append.
struct Escritor : pugi::xml_writer {
  std::string out;
  void write(const void* data, size_t size) override { out.append(static_cast<const char*>(data), size); }
};

// Drops a namespace prefix: "soap:Body" gives "Body". The view points into the caller's text and
// lives no longer than it.
std::string_view Local(const char* nome) {
  std::string_view n(nome);
  const auto p = n.find(':');
  return p == std::string_view::npos ? n : n.substr(p + 1);
}

// Finds the first child element by local name, skipping text and comments and ignoring the
// namespace. When there is none the empty node comes back; pugixml allows calls on it, so lookups
// can be chained without a test in between.
pugi::xml_node Filho(const pugi::xml_node& n, std::string_view nome) {
  for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling())
    if (c.type() == pugi::node_element && Local(c.name()) == nome) return c;
  return {};
}

// The prefix bound to the schema-instance namespace is the peer's choice, so only "nil" is
// compared. Both "true" and "1" are valid spellings of a schema boolean.
bool Nulo(const pugi::xml_node& n) {
  for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute())
    if (Local(a.name()) == "nil") {
      const std::string_view v(a.value());
      return v == "true" || v == "1";
    }
  return false;
}

// The four integer types share one 64-bit slot in a value, which is why Posicao treats them as
// interchangeable.
bool EhNumero(Tipo t) {
  return t == Tipo::Byte || t == Tipo::Int16 || t == Tipo::Int32 || t == Tipo::Int64;
}

const char* NomeTipo(Tipo t) {
  switch (t) {
    case Tipo::Texto: return "texto";
    case Tipo::Byte: case Tipo::Int16: case Tipo::Int32: case Tipo::Int64: return "inteiro";
    case Tipo::Logico: return "lógico";
    case Tipo::Decimal: return "decimal";
    case Tipo::DataHora: return "data e hora";
    case Tipo::Lista: return "lista";
    case Tipo::Objeto: return "objeto";
  }
  return "";
}

// Accepts an optional sign, digits and at most one point, with at least one digit: "-1.5", ".5"
// and "5." pass; "", "." and "1e3" do not.
bool DecimalValido(std::string_view s) {
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  bool digitos = false, ponto = false;
  for (; i < s.size(); ++i) {
    if (s[i] >= '0' && s[i] <= '9') digitos = true;
    else if (s[i] == '.' && !ponto) ponto = true;
    else return false;
  }
  return digitos;
}

// Strips the four blanks XML knows. The result is a view into the same buffer, not a copy.
std::string_view Aparado(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r' || s.front() == '\n')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n')) s.remove_suffix(1);
  return s;
}

[[noreturn]] void Invalido(const Campo& c, std::string_view texto) {
  throw Exception(QStringLiteral("Resposta do serviço com valor inválido em %1 (%2): \"%3\"")
                      .arg(QString::fromStdString(c.nome), QString::fromUtf8(NomeTipo(c.tipo)),
                           QString::fromUtf8(texto.data(), int(texto.size()))));
}

}  // namespace

// ------------------------------------------------------------------------------ types

const std::vector<Classe::Membro>& Classe::Todos() const {
  // Built on the first call and kept: the base's members come first, then the class's own, each
  // with the class that declares it. The entries point into campos, so campos must be complete
  // before the first call and must not change afterwards.
  if (todos_.empty()) {
    if (base) todos_ = base->Todos();
    for (const Campo& c : campos) todos_.push_back({&c, this});
  }
  return todos_;
}

// Names must match exactly, and the base's fields are met first, so an inherited field wins over
// one of the same name further down.
int Classe::Indice(std::string_view campo) const {
  const auto& t = Todos();
  for (std::size_t i = 0; i < t.size(); ++i)
    if (t[i].campo->nome == campo) return int(i);
  return -1;
}

// Wraps a number to the width of its type; Byte is unsigned. 300 as Byte gives 44, and 40000 as
// Int16 gives -25536. SetInteiro stores the wrapped number, while Ler uses a difference from the
// original as its range test.
std::int64_t Truncar(Tipo tipo, std::int64_t v) {
  switch (tipo) {
    case Tipo::Byte: return std::int64_t(std::uint8_t(v));
    case Tipo::Int16: return std::int64_t(std::int16_t(v));
    case Tipo::Int32: return std::int64_t(std::int32_t(v));
    default: return v;
  }
}

QString TextoDecimal(double v) {
  // A schema decimal has no spelling for infinity or not-a-number.
  if (!std::isfinite(v)) throw Exception(QStringLiteral("Valor decimal inválido."));
  char buf[64];
  // Fifteen significant digits hide the binary rounding, so 0.1 is written "0.1".
  std::snprintf(buf, sizeof buf, "%.15g", v);
  std::string s(buf);
  // A schema decimal allows no exponent. 0.00001 first comes out as "1e-05", then as
  // "0.000010000000000", and ends as "0.00001" once the zeros are cut.
  if (s.find_first_of("eE") != std::string::npos) {
    std::snprintf(buf, sizeof buf, "%.15f", v);
    s = buf;
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
  }
  // Comes from a negative zero, or from a tiny negative number that the fixed format rounded away.
  if (s == "-0") s = "0";
  return QString::fromStdString(s);
}

std::string TextoDataHora(const DataHora& d) {
  int a, m, di, h, mi, se, ms;
  // Whole milliseconds, so that 08:29:59.9999 is 08:30:00.
  const double t = std::round(double(d.utc) * MSecsPerDay) / MSecsPerDay;
  DecodeDateTime(TDateTime(t), a, m, di, h, mi, se, ms);
  char buf[40];
  // The fraction is written only when there is one: a quarter of a second past 08:30:00 ends in
  // "08:30:00.250Z". The Z is right without conversion because the value is held in UTC.
  if (ms)
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", a, m, di, h, mi, se, ms);
  else
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02dZ", a, m, di, h, mi, se);
  return buf;
}

// Reads a date, optionally followed by a time, a fraction and a zone; without a zone the value is
// taken as UTC. The output is written only on success, so a refused text leaves it unchanged.
bool LerDataHora(std::string_view texto, DataHora& d) {
  const std::string_view s = Aparado(texto);
  // Checks the bounds before touching the text, and the digits before from_chars, which would
  // otherwise accept a minus sign.
  auto num = [&](std::size_t pos, std::size_t n, int& out) {
    if (pos + n > s.size()) return false;
    for (std::size_t i = pos; i < pos + n; ++i)
      if (s[i] < '0' || s[i] > '9') return false;
    return std::from_chars(s.data() + pos, s.data() + pos + n, out).ec == std::errc();
  };
  int a, m, di, h = 0, mi = 0, se = 0, ms = 0;
  // The length test must come before the direct indexing that follows it.
  if (!num(0, 4, a) || s.size() < 10 || s[4] != '-' || !num(5, 2, m) || s[7] != '-' || !num(8, 2, di)) return false;
  std::size_t p = 10;
  if (p < s.size()) {
    if (s[p] != 'T' || !num(p + 1, 2, h) || s.size() < p + 9 || s[p + 3] != ':' || !num(p + 4, 2, mi) ||
        s[p + 6] != ':' || !num(p + 7, 2, se))
      return false;
    p += 9;
    if (p < s.size() && s[p] == '.') {
      std::size_t q = p + 1;
      int casas = 0;
      while (q < s.size() && s[q] >= '0' && s[q] <= '9') {
        // Only three digits count, the rest are read and dropped: ".1234567" gives 123, while ".5"
        // gives 5 and the loop below raises it to 500.
        if (casas < 3) ms = ms * 10 + (s[q] - '0');
        ++casas;
        ++q;
      }
      if (casas == 0) return false;
      for (int c = casas; c < 3; ++c) ms *= 10;
      p = q;
    }
  }
  int deslocamento = 0;  // minutes east of UTC
  if (p < s.size()) {
    // The empty branch keeps the offset at zero. Anything after the Z fails this test and the
    // next, and is refused.
    if (s[p] == 'Z' && p + 1 == s.size()) {
    } else if ((s[p] == '+' || s[p] == '-') && s.size() == p + 6 && s[p + 3] == ':') {
      int oh, om;
      if (!num(p + 1, 2, oh) || !num(p + 4, 2, om) || oh > 14 || om > 59) return false;
      // "+02:30" gives 150 and "-03:00" gives -180; the sums below subtract the offset to get from
      // local time to UTC.
      deslocamento = (oh * 60 + om) * (s[p] == '-' ? -1 : 1);
    } else {
      return false;
    }
  }
  // The schema allows 24:00:00 for the end of a day, so "2024-02-28T24:00:00" is midnight at the
  // start of the 29th.
  if (h == 24 && mi == 0 && se == 0 && ms == 0) {
    TDateTime dia;
    if (!TryEncodeDate(a, m, di, dia)) return false;
    d.utc = TDateTime(double(dia) + 1 - deslocamento / MinsPerDay);
    return true;
  }
  TDateTime dia, hora;
  if (!TryEncodeDate(a, m, di, dia) || !TryEncodeTime(h, mi, se, ms, hora)) return false;
  // In a TDateTime before day zero the fraction counts away from zero: -1.25 is six in the morning
  // of day -1. The time is therefore subtracted from a negative day.
  d.utc = TDateTime(double(dia) + (double(dia) < 0 ? -double(hora) : double(hora)) - deslocamento / MinsPerDay);
  return true;
}

// ------------------------------------------------------------------------------ objects

TRemotable::TRemotable(const Classe& classe) : classe_(&classe), campos_(&classe.Todos()), valores_(campos_->size()) {}

TRemotable::~TRemotable() = default;

// Gate for the typed accessors: it turns a name into an index valid for both campos_ and valores_,
// or throws when the class lacks the field or declares another type. Setters call it before they
// change anything.
std::size_t TRemotable::Posicao(std::string_view campo, Tipo tipo) const {
  const int i = classe_->Indice(campo);
  if (i < 0)
    throw Exception(QStringLiteral("A classe %1 não tem o campo %2.")
                        .arg(QString::fromStdString(classe_->nome), QString::fromUtf8(campo.data(), int(campo.size()))));
  const Tipo t = (*campos_)[std::size_t(i)].campo->tipo;
  if (t != tipo && !(EhNumero(t) && EhNumero(tipo)))
    throw Exception(QStringLiteral("O campo %1 de %2 não é %3.")
                        .arg(QString::fromUtf8(campo.data(), int(campo.size())), QString::fromStdString(classe_->nome),
                             QString::fromUtf8(NomeTipo(tipo))));
  return std::size_t(i);
}

void TRemotable::SetTexto(std::string_view campo, const QString& v) {
  Valor& x = valores_[Posicao(campo, Tipo::Texto)];
  x.texto = v;
  // An empty text counts as assigned too, so an optional field set to "" is sent as an empty
  // element.
  x.atribuido = true;
}

void TRemotable::SetInteiro(std::string_view campo, std::int64_t v) {
  const std::size_t i = Posicao(campo, Tipo::Int64);
  // Posicao was asked for Int64 only to admit any integer type; the width comes from the field's
  // declared type.
  valores_[i].inteiro = Truncar((*campos_)[i].campo->tipo, v);
  valores_[i].atribuido = true;
}

void TRemotable::SetLogico(std::string_view campo, bool v) {
  Valor& x = valores_[Posicao(campo, Tipo::Logico)];
  x.logico = v;
  x.atribuido = true;
}

void TRemotable::SetDecimal(std::string_view campo, double v) {
  Valor& x = valores_[Posicao(campo, Tipo::Decimal)];
  // Throws for a number that is not finite, before the field is marked as assigned.
  x.decimal = TextoDecimal(v);
  x.atribuido = true;
}

// Keeps the digits as given, apart from outer blanks: "2.50" stays "2.50", where SetDecimal with
// 2.5 gives "2.5".
void TRemotable::SetDecimalTexto(std::string_view campo, const QString& v) {
  const std::size_t i = Posicao(campo, Tipo::Decimal);
  const QByteArray u = v.trimmed().toUtf8();
  if (!DecimalValido(std::string_view(u.constData(), std::size_t(u.size()))))
    throw Exception(QStringLiteral("'%1' não é um valor decimal válido.").arg(v));
  valores_[i].decimal = QString::fromUtf8(u);
  valores_[i].atribuido = true;
}

// The moment must already be in UTC; nothing is converted here or when it is written.
void TRemotable::SetDataHora(std::string_view campo, TDateTime utc) {
  Valor& x = valores_[Posicao(campo, Tipo::DataHora)];
  x.data = DataHora{utc};
  x.atribuido = true;
}

// Takes over the items and replaces the former list. A null entry is allowed and is written as a
// nil element.
void TRemotable::SetLista(std::string_view campo, std::vector<std::unique_ptr<TRemotable>> itens) {
  Valor& x = valores_[Posicao(campo, Tipo::Lista)];
  x.lista = std::move(itens);
  x.atribuido = true;
}

void TRemotable::SetObjeto(std::string_view campo, std::unique_ptr<TRemotable> obj) {
  Valor& x = valores_[Posicao(campo, Tipo::Objeto)];
  x.objeto = std::move(obj);
  x.atribuido = true;
}

// The object is not owned, so the caller must keep it alive as long as this one may be read or
// written. The owned object is released first because Objeto and the writer prefer it to the
// borrowed one.
void TRemotable::SetObjetoEmprestado(std::string_view campo, const TRemotable* obj) {
  Valor& x = valores_[Posicao(campo, Tipo::Objeto)];
  x.objeto.reset();
  x.emprestado = obj;
  x.atribuido = true;
}

QString TRemotable::Texto(std::string_view campo) const { return valores_[Posicao(campo, Tipo::Texto)].texto; }
std::int64_t TRemotable::Inteiro(std::string_view campo) const { return valores_[Posicao(campo, Tipo::Int64)].inteiro; }
bool TRemotable::Logico(std::string_view campo) const { return valores_[Posicao(campo, Tipo::Logico)].logico; }
// Empty both for a field never set and for one the answer gave as nil; Atribuido tells the two
// apart.
std::optional<QString> TRemotable::Decimal(std::string_view campo) const {
  return valores_[Posicao(campo, Tipo::Decimal)].decimal;
}
std::optional<DataHora> TRemotable::Data(std::string_view campo) const {
  return valores_[Posicao(campo, Tipo::DataHora)].data;
}
const std::vector<std::unique_ptr<TRemotable>>& TRemotable::Lista(std::string_view campo) const {
  return valores_[Posicao(campo, Tipo::Lista)].lista;
}
const TRemotable* TRemotable::Objeto(std::string_view campo) const {
  const Valor& v = valores_[Posicao(campo, Tipo::Objeto)];
  return v.objeto ? v.objeto.get() : v.emprestado;
}
// Unlike the typed accessors, it answers false for an unknown name instead of throwing.
bool TRemotable::Atribuido(std::string_view campo) const {
  const int i = classe_->Indice(campo);
  return i >= 0 && valores_[std::size_t(i)].atribuido;
}

// ------------------------------------------------------------------------------ writer

namespace {

// Declares a default namespace only where it differs from the parent's, since children inherit it.
// An empty ns adds nothing, so the element falls under the parent's namespace.
pugi::xml_node Elemento(pugi::xml_node pai, const std::string& nome, const std::string& ns, const std::string& nsPai) {
  pugi::xml_node el = pai.append_child(nome.c_str());
  if (!ns.empty() && ns != nsPai) el.append_attribute("xmlns") = ns.c_str();
  return el;
}

// The xsi prefix must be declared on an ancestor, as Envelope does on its root element.
void Nil(pugi::xml_node el) { el.append_attribute("xsi:nil") = "true"; }

// Writes the fields in list order, base class first, as a schema sequence with an extended type
// expects. nsEl is the namespace in force at el and must be passed on correctly, or nested
// elements would gain or lose an xmlns.
void EscreverEm(pugi::xml_node el, const TRemotable& obj, const std::string& nsEl) {
  const auto& campos = obj.Campos();
  for (std::size_t i = 0; i < campos.size(); ++i) {
    const Campo& c = *campos[i].campo;
    // The namespace belongs to the class that declares the field, so an inherited one keeps its
    // base's namespace.
    const std::string& ns = campos[i].dono->ns;
    const TRemotable::Valor& v = obj.valor(i);
    // Only optional fields may be left out. A required one that was never set still goes out, as
    // nil when it is a decimal, date or object without a value.
    if (c.presenca == Presenca::Opcional && !v.atribuido) continue;
    switch (c.tipo) {
      case Tipo::Texto: {
        pugi::xml_node f = Elemento(el, c.nome, ns, nsEl);
        if (!v.texto.isEmpty()) f.text().set(v.texto.toUtf8().constData());
        break;
      }
      case Tipo::Byte: case Tipo::Int16: case Tipo::Int32: case Tipo::Int64:
        Elemento(el, c.nome, ns, nsEl).text().set(std::to_string(v.inteiro).c_str());
        break;
      case Tipo::Logico:
        Elemento(el, c.nome, ns, nsEl).text().set(v.logico ? "true" : "false");
        break;
      case Tipo::Decimal: {
        pugi::xml_node f = Elemento(el, c.nome, ns, nsEl);
        if (v.decimal) f.text().set(v.decimal->toUtf8().constData());
        else Nil(f);
        break;
      }
      case Tipo::DataHora: {
        pugi::xml_node f = Elemento(el, c.nome, ns, nsEl);
        if (v.data) f.text().set(TextoDataHora(*v.data).c_str());
        else Nil(f);
        break;
      }
      case Tipo::Lista: {
        pugi::xml_node f = Elemento(el, c.nome, ns, nsEl);
        for (const auto& item : v.lista) {
          const Classe* k = item ? &item->classe() : c.classe;
          // The item name fixed by the field comes first, then the XML name of the item's own
          // class, or of the declared class for a null item, and last the field's name.
          const std::string nome = !c.item.empty() ? c.item : k ? k->NomeXml() : c.nome;
          pugi::xml_node e = Elemento(f, nome, ns, ns.empty() ? nsEl : ns);
          if (item) EscreverEm(e, *item, ns.empty() ? nsEl : ns);
          else Nil(e);
        }
        break;
      }
      case Tipo::Objeto: {
        pugi::xml_node f = Elemento(el, c.nome, ns, nsEl);
        const TRemotable* o = v.objeto ? v.objeto.get() : v.emprestado;
        if (o) EscreverEm(f, *o, ns.empty() ? nsEl : ns);
        else Nil(f);
        break;
      }
    }
  }
}

}  // namespace

// Writes an object under an existing node, with its element in the namespace of the object's
// class; without one, the parent's stays in force for the fields.
void Escrever(pugi::xml_node pai, const std::string& nome, const TRemotable& obj, const std::string& nsPai) {
  const std::string& ns = obj.classe().ns;
  EscreverEm(Elemento(pai, nome, ns, nsPai), obj, ns.empty() ? nsPai : ns);
}

std::string Envelope(const TRemotable& pedido) {
  pugi::xml_document d;
  pugi::xml_node env = d.append_child("soap:Envelope");
  env.append_attribute("xmlns:soap") = kSoap11;
  env.append_attribute("xmlns:xsi") = kXsi;
  env.append_attribute("xmlns:xsd") = kXsd;
  pugi::xml_node body = env.append_child("soap:Body");
  const std::string& ns = pedido.classe().ns;
  // The envelope declares only prefixed namespaces, so no default is in force here and the
  // request's element declares its own.
  pugi::xml_node op = Elemento(body, pedido.classe().NomeXml(), ns, std::string());
  EscreverEm(op, pedido, ns);
  Escritor w;
  // Raw format adds no indentation between elements. The declaration is left out here and put in
  // front by hand, so that it names the encoding.
  d.save(w, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?>" + w.out;
}

// ------------------------------------------------------------------------------ reader

std::unique_ptr<TRemotable> Ler(const pugi::xml_node& el, const Classe& classe) {
  // The class drives the reading: children it does not know are ignored, their order does not
  // matter, and of repeated ones the first counts. A missing field stays unassigned.
  auto obj = std::make_unique<TRemotable>(classe);
  const auto& campos = obj->Campos();
  for (std::size_t i = 0; i < campos.size(); ++i) {
    const Campo& c = *campos[i].campo;
    const pugi::xml_node f = Filho(el, c.nome);
    if (!f) continue;
    TRemotable::Valor& v = obj->valorMutavel(i);
    v.atribuido = true;
    // A nil field counts as assigned but gets no value.
    if (Nulo(f)) continue;
    // Blanks around numbers, booleans and dates are dropped; a text field below reads the
    // untrimmed content.
    const std::string_view texto = Aparado(f.text().get());
    switch (c.tipo) {
      case Tipo::Texto:
        v.texto = QString::fromUtf8(f.text().get());
        break;
      case Tipo::Byte: case Tipo::Int16: case Tipo::Int32: case Tipo::Int64: {
        std::int64_t n = 0;
        // from_chars does not take a leading plus sign, which a schema integer may have.
        const char* ini = texto.data() + (!texto.empty() && texto[0] == '+' ? 1 : 0);
        const auto r = std::from_chars(ini, texto.data() + texto.size(), n);
        // The whole text must be used up and fit the field: "12a" stops early, and 300 in a Byte
        // wraps to 44, so both are refused.
        if (texto.empty() || r.ec != std::errc() || r.ptr != texto.data() + texto.size() || Truncar(c.tipo, n) != n)
          Invalido(c, texto);
        v.inteiro = n;
        break;
      }
      case Tipo::Logico:
        if (texto == "true" || texto == "1") v.logico = true;
        else if (texto == "false" || texto == "0") v.logico = false;
        else Invalido(c, texto);
        break;
      case Tipo::Decimal:
        if (!DecimalValido(texto)) Invalido(c, texto);
        // The digits are kept as received, so "2.50" does not become "2.5".
        v.decimal = QString::fromUtf8(texto.data(), int(texto.size()));
        break;
      case Tipo::DataHora: {
        DataHora d;
        if (!LerDataHora(texto, d)) Invalido(c, texto);
        v.data = d;
        break;
      }
      case Tipo::Lista:
        if (!c.classe) break;
        // Each child element becomes an item whatever its name, and a nil one becomes a null
        // pointer, which keeps the positions of the others.
        for (pugi::xml_node item = f.first_child(); item; item = item.next_sibling())
          if (item.type() == pugi::node_element) v.lista.push_back(Nulo(item) ? nullptr : Ler(item, *c.classe));
        break;
      case Tipo::Objeto:
        if (c.classe) v.objeto = Ler(f, *c.classe);
        break;
    }
  }
  return obj;
}

// Peels the envelope down to the first element of the body and reads it as resposta. A fault is
// thrown as ESoapFault with the service's text; any other mismatch is a plain Exception, and
// Chamar relies on that difference.
std::unique_ptr<TRemotable> LerResposta(std::string_view envelope, const Classe& resposta) {
  pugi::xml_document d;
  if (!d.load_buffer(envelope.data(), envelope.size(), pugi::parse_default, pugi::encoding_auto))
    throw Exception(QStringLiteral("Resposta do serviço não é XML válido."));
  const pugi::xml_node env = d.document_element();
  if (Local(env.name()) != "Envelope") throw Exception(QStringLiteral("Resposta do serviço não é um envelope SOAP."));
  const pugi::xml_node body = Filho(env, "Body");
  if (!body) throw Exception(QStringLiteral("Resposta do serviço sem o corpo SOAP."));
  pugi::xml_node c = body.first_child();
  while (c && c.type() != pugi::node_element) c = c.next_sibling();
  if (!c) throw Exception(QStringLiteral("Resposta do serviço com o corpo SOAP vazio."));
  if (Local(c.name()) == "Fault") {
    QString texto = QString::fromUtf8(Filho(c, "faultstring").text().get());
    // A SOAP 1.2 fault carries its text in Reason/Text.
    if (texto.isEmpty()) texto = QString::fromUtf8(Filho(Filho(c, "Reason"), "Text").text().get());
    if (texto.isEmpty()) texto = QStringLiteral("O serviço respondeu com uma falha SOAP sem descrição.");
    throw ESoapFault(texto);
  }
  // Without this test Ler would accept a foreign element and return an object with its fields
  // unassigned.
  if (Local(c.name()) != resposta.NomeXml())
    throw Exception(QStringLiteral("Resposta do serviço inesperada: %1 no lugar de %2.")
                        .arg(QString::fromUtf8(c.name()), QString::fromStdString(resposta.NomeXml())));
  return Ler(c, resposta);
}

// ------------------------------------------------------------------------------ registry

std::string Interface::Acao(const std::string& operacao) const {
  // Puts the operation into the interface's action pattern: "urn:x/%operationName%" with "Somar"
  // gives "urn:x/Somar".
  std::string a = acaoPadrao;
  const std::string marca = "%operationName%";
  // The search resumes behind the inserted name, so a name that contains the mark itself cannot
  // loop.
  for (auto p = a.find(marca); p != std::string::npos; p = a.find(marca, p + operacao.size()))
    a.replace(p, marca.size(), operacao);
  return a;
}

// Created on the first call, so code that registers during static initialisation finds it ready
// whatever the order of the units.
Registro& Registro::Global() {
  static Registro r;
  return r;
}

// A second registration under the same name replaces the first in its place instead of adding a
// duplicate.
void Registro::RegistrarInterface(Interface i) {
  for (Interface& x : interfaces_)
    if (x.nome == i.nome) {
      x = std::move(i);
      return;
    }
  interfaces_.push_back(std::move(i));
}

// Only the pointer is kept, so the description must outlive its use through the registry. Name and
// namespace together identify a class.
void Registro::RegistrarClasse(const Classe* c) {
  for (const Classe*& x : classes_)
    if (x->nome == c->nome && x->ns == c->ns) {
      x = c;
      return;
    }
  classes_.push_back(c);
}

void Registro::RegistrarLista(TipoLista l) {
  for (TipoLista& x : listas_)
    if (x.nome == l.nome && x.ns == l.ns) {
      x = std::move(l);
      return;
    }
  listas_.push_back(std::move(l));
}

const Interface* Registro::AcharInterface(std::string_view nome) const {
  for (const Interface& x : interfaces_)
    if (x.nome == nome) return &x;
  return nullptr;
}

// Looks at the name alone; when two namespaces share it, the one registered first is returned.
const Classe* Registro::AcharClasse(std::string_view nome) const {
  for (const Classe* x : classes_)
    if (x->nome == nome) return x;
  return nullptr;
}

const Classe* Registro::AcharClasseXml(std::string_view nomeXml, std::string_view ns) const {
  for (const Classe* x : classes_)
    if (x->NomeXml() == nomeXml && x->ns == ns) return x;
  return nullptr;
}

const TipoLista* Registro::AcharLista(std::string_view nome) const {
  for (const TipoLista& x : listas_)
    if (x.nome == nome) return &x;
  return nullptr;
}

// ------------------------------------------------------------------------------ client

TSoapCliente::TSoapCliente() : http_(std::make_unique<HttpClient>()) {}
// Defined where HttpClient is a complete type, as destroying http_ requires.
TSoapCliente::~TSoapCliente() = default;

// Sends one operation and returns its answer, or null when the operation declares none. A fault
// from the service surfaces as ESoapFault.
std::unique_ptr<TRemotable> TSoapCliente::Chamar(const Operacao& op, const TRemotable& pedido) {
  if (url_.empty()) throw Exception(QStringLiteral("Endereço do serviço SOAP não informado."));
  const std::string corpo = Envelope(pedido);
  // The hook sees the very text that is about to be posted.
  if (OnBeforeExecute) OnBeforeExecute(op.nome, corpo);
  const HttpResponse r = http_->send("POST", url_,
                                     {"Content-Type: text/xml; charset=utf-8", "SOAPAction: \"" + op.acao + "\""}, &corpo);
  // Only builds the exception; the callers below decide whether to throw it.
  const auto falhaHttp = [&] {
    return Exception(QStringLiteral("O serviço %1 respondeu HTTP %2.")
                         .arg(QString::fromStdString(enderecoParaMensagem(url_)))
                         .arg(r.status));
  };
  if (!op.resposta) {
    if (r.status < 200 || r.status >= 300) {
      if (!r.body.empty()) {
        // A fault's text says more than the status.
        static const Classe nenhuma{"", "", "", nullptr, {}, {}};
        try {
          // The class passed does not matter for a fault, because LerResposta throws ESoapFault
          // before it looks at it. Other errors are swallowed, so the HTTP status is reported
          // instead.
          LerResposta(r.body, nenhuma);
        } catch (const ESoapFault&) {
          throw;
        } catch (const Exception&) {
        }
      }
      throw falhaHttp();
    }
    return nullptr;
  }
  // The body is read before the status is judged, since SOAP 1.1 sends its faults with HTTP 500
  // and their text would otherwise be lost.
  try {
    return LerResposta(r.body, *op.resposta);
  } catch (const ESoapFault&) {
    throw;
  } catch (const Exception&) {
    // For a failed status an unreadable body, such as an HTML error page, is less telling than the
    // status itself; with a 2xx status the reading error goes on to the caller.
    if (r.status < 200 || r.status >= 300) throw falhaHttp();
    throw;
  }
}

}  // namespace net::soap
