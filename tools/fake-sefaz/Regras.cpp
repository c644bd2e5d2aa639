/*
 * Decides which rule a request breaks and answers with its code as text, or empty when it breaks
 * none. State checks turn an IBGE code into an acronym and then into its authoriser; document
 * checks go from the key's digit to its fields to the emission date, and the first failure wins.
 * Events are checked by Livro::Conferir, which changes nothing, and then stored by
 * Livro::Registrar, whose marks later checks read. The switches and the age limit are process-wide
 * atomics, while each Livro has its own keys and no lock.
 */
#include "Regras.h"

#include <QTimeZone>

#include <algorithm>
#include <atomic>
#include <cctype>

namespace fakesefaz {

namespace {

bool digitos(const std::string& s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c); });
}

// A fixed offset of three hours behind UTC, with no daylight saving and no need of a time zone
// database.
const QTimeZone& brasilia() {
  static const QTimeZone z(-3 * 3600);
  return z;
}

// The issuer, model, series and number of a key: what makes a document one.
std::string numeroDe(const std::string& chave) { return chave.size() == 44 ? chave.substr(6, 28) : chave; }

}  // namespace

namespace {
std::atomic<qint64> atrasoEmissao{0};
std::atomic<bool> baseEstrita{true};
}  // namespace

const std::vector<std::string>& Siglas() {
  static const std::vector<std::string> s = {"RO", "AC", "AM", "RR", "PA", "AP", "TO", "MA", "PI", "CE", "RN", "PB", "PE", "AL",
                                             "SE", "BA", "MG", "ES", "RJ", "SP", "PR", "SC", "RS", "MS", "MT", "GO", "DF"};
  return s;
}

std::string CodigoDaSigla(const std::string& sigla) {
  static const std::map<std::string, std::string> m = {
      {"RO", "11"}, {"AC", "12"}, {"AM", "13"}, {"RR", "14"}, {"PA", "15"}, {"AP", "16"}, {"TO", "17"}, {"MA", "21"}, {"PI", "22"},
      {"CE", "23"}, {"RN", "24"}, {"PB", "25"}, {"PE", "26"}, {"AL", "27"}, {"SE", "28"}, {"BA", "29"}, {"MG", "31"}, {"ES", "32"},
      {"RJ", "33"}, {"SP", "35"}, {"PR", "41"}, {"SC", "42"}, {"RS", "43"}, {"MS", "50"}, {"MT", "51"}, {"GO", "52"}, {"DF", "53"}};
  const auto it = m.find(sigla);
  return it == m.end() ? std::string() : it->second;
}

namespace {

// The size test keeps out an empty acronym, which find would match anywhere; the blanks between
// entries stop two letters from matching across neighbours.
bool naLista(const std::string& lista, const std::string& sigla) {
  return sigla.size() == 2 && lista.find(sigla) != std::string::npos;
}

std::string siglaDoCodigo(const std::string& cUF) {
  for (const std::string& s : Siglas())
    if (CodigoDaSigla(s) == cUF) return s;
  return {};
}

// The states with an authoriser of their own; the virtual ones serve the rest.
const char* const kProprioNFe = "AM BA CE GO MG MS MT PE PR RS SP";
const char* const kSvanNFe = "MA";
// This list and the next split the 27 states with none in both, so moving a state means editing
// both.
const char* const kSvcAnNFe = "AC AL AP CE DF ES MG PA PB PI RJ RN RO RR RS SC SE SP TO";
const char* const kSvcRsNFe = "AM BA GO MA MS MT PE PR";
const char* const kProprioCTe = "MG MS MT PR RS SP";
const char* const kSvspCTe = "AP PE RR";

}  // namespace

// A state in neither list falls to SVRS, and so does an unknown acronym: callers rule that out
// first.
std::string AutorizadorDoEstado(Documento d, const std::string& sigla) {
  if (d == Documento::NFe) return naLista(kProprioNFe, sigla) ? sigla : naLista(kSvanNFe, sigla) ? "SVAN" : "SVRS";
  return naLista(kProprioCTe, sigla) ? sigla : naLista(kSvspCTe, sigla) ? "SVSP" : "SVRS";
}

namespace {
std::atomic<bool> estadoEstrito{true};
}  // namespace

bool EstadoEstrito() { return estadoEstrito; }
void SetEstadoEstrito(bool estrito) { estadoEstrito = estrito; }

// For the NF-e, SVRS with code 42 gives SC, whose authoriser is SVRS: true. With code 35 it gives
// SP, which has its own: false.
bool AtendeEstado(Documento d, const std::string& autorizador, const std::string& cUF) {
  if (!EstadoEstrito() || autorizador.empty() || autorizador == "AN") return true;
  const std::string sigla = siglaDoCodigo(cUF);
  // Without this stop an unknown code would end up as SVRS below and be accepted there.
  if (sigla.empty()) return false;
  if (d == Documento::NFe && autorizador == "SVCAN") return naLista(kSvcAnNFe, sigla);
  if (d == Documento::NFe && autorizador == "SVCRS") return naLista(kSvcRsNFe, sigla);
  // The CT-e's contingency services take every state here: which one serves which is the
  // component's own table, not one the fake could hold against it.
  if (d == Documento::CTe && (autorizador == "SVCRS" || autorizador == "SVCSP")) return true;
  return AutorizadorDoEstado(d, sigla) == autorizador;
}

bool BaseEstrita() { return baseEstrita; }
void SetBaseEstrita(bool estrita) { baseEstrita = estrita; }

// Being the default argument of RegrasDoDocumento, this is read at each call, so a change holds
// from the next document on.
qint64 AtrasoEmissao() { return atrasoEmissao; }
void SetAtrasoEmissao(qint64 dias) { atrasoEmissao = dias; }

// The widths 2, 4, 14, 2, 3, 9, 1, 8 and 1 add up to 44. `p` is left untouched when the key is
// refused.
bool LerChave(const std::string& chave, PartesChave& p) {
  if (chave.size() != 44 || !digitos(chave)) return false;
  p = {chave.substr(0, 2),  chave.substr(2, 4),  chave.substr(6, 14), chave.substr(20, 2), chave.substr(22, 3),
       chave.substr(25, 9), chave.substr(34, 1), chave.substr(35, 8), chave.substr(43, 1)};
  return true;
}

// Takes 43 digits, or 44 and skips the last. The digits 12 would give 2*2 + 1*3 = 7, and 11 - 7 =
// 4; a remainder of 0 or 1 gives 0.
int DigitoDaChave(const std::string& chave) {
  int soma = 0, peso = 2;
  for (auto it = chave.rbegin() + (chave.size() == 44 ? 1 : 0); it != chave.rend(); ++it) {
    soma += (*it - '0') * peso;
    peso = peso == 9 ? 2 : peso + 1;
  }
  const int resto = soma % 11;
  return resto < 2 ? 0 : 11 - resto;
}

// A wrong length or a non-digit is also 236, and is tested first because DigitoDaChave expects
// digits only.
std::string ConferirDigito(const std::string& chave) {
  if (chave.size() != 44 || !digitos(chave) || DigitoDaChave(chave) != chave.back() - '0') return "236";
  return {};
}

std::string ConferirChave(const std::string& chave, const CamposDocumento& c) {
  if (!ConferirDigito(chave).empty()) return "236";
  PartesChave p;
  LerChave(chave, p);
  // Serves only to prove the date readable. The month comes from the text:
  // 2024-05-31T23:30:00-03:00 gives 2405, though it is already June in UTC.
  const QDateTime emissao = Instante(c.dhEmi);
  // The key's year and month are those of the emission where the issuer wrote it.
  const std::string aamm = c.dhEmi.size() >= 7 ? c.dhEmi.substr(2, 2) + c.dhEmi.substr(5, 2) : std::string();
  // Series 1 becomes 001; a value longer than its width stays as it is and so fails the
  // comparison.
  auto pad = [](const std::string& s, std::size_t n) { return s.size() >= n ? s : std::string(n - s.size(), '0') + s; };
  // An empty code or check digit skips its own comparison; the other fields are compared even when
  // empty.
  if (p.cUF != c.cUF || !emissao.isValid() || p.aamm != aamm || p.cnpj != pad(c.cnpj, 14) || p.mod != c.mod ||
      p.serie != pad(c.serie, 3) || p.numero != pad(c.numero, 9) || p.tpEmis != c.tpEmis ||
      (!c.codigo.empty() && p.codigo != pad(c.codigo, 8)) || (!c.dv.empty() && p.dv != c.dv))
    return "502";
  return {};
}

// Prazo's "invalido" cannot turn up here, as ConferirChave has already refused an unreadable date
// with 502.
std::string RegrasDoDocumento(const std::string& chave, const CamposDocumento& c, const std::string& futuro, qint64 dias) {
  const std::string r = ConferirChave(chave, c);
  if (!r.empty()) return r;
  const std::string p = Prazo(c.dhEmi, dias);
  if (p == "futuro") return futuro;
  if (p == "atrasado") return "228";
  return {};
}

// 19 characters are a date and time without offset, which Qt reads in the host's zone; the same
// clock reading is rebuilt at -03:00. Longer forms keep their own offset.
QDateTime Instante(const std::string& texto) {
  const QString t = QString::fromStdString(texto);
  QDateTime d = QDateTime::fromString(t, Qt::ISODate);
  if (d.isValid() && t.size() == 19) d = QDateTime(d.date(), d.time(), brasilia());
  return d;
}

std::string AgoraBrasilia() {
  return QDateTime::currentDateTimeUtc().toTimeZone(brasilia()).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).toStdString() +
         "-03:00";
}

// 300 seconds ahead still pass, 301 do not. With 30 days the limit is 2,592,000 seconds; 0 drops
// only the limit on age.
std::string Prazo(const std::string& dh, qint64 dias) {
  const QDateTime d = Instante(dh);
  if (!d.isValid()) return "invalido";
  const qint64 s = QDateTime::currentDateTimeUtc().secsTo(d);
  if (s > kToleranciaSegundos) return "futuro";
  if (dias > 0 && -s > dias * 86400) return "atrasado";
  return {};
}

// Matches the cancellation type under any sequence; the map's order makes it the lowest one.
const EventoRegistrado* Registro::Cancelamento() const {
  for (const auto& [k, e] : eventos)
    if (k.first == "110111") return &e;
  return nullptr;
}

// The pointer leads into the map and stays valid while other keys are added.
Registro* Livro::Achar(const std::string& chave) {
  const auto it = base_.find(chave);
  return it == base_.end() ? nullptr : &it->second;
}

// Compares the 28 digits from position 6, so keys that differ only in state, month, emission type
// or code still collide. It walks the whole base.
const Registro* Livro::MesmoNumero(const std::string& chave) const {
  for (const auto& [k, r] : base_)
    if (k != chave && numeroDe(k) == numeroDe(chave)) return &r;
  return nullptr;
}

// Authorising a known key again replaces its protocol and time but keeps its events and
// cancellation mark.
Registro& Livro::Autorizar(const std::string& chave, const std::string& protocolo, const std::string& dhRecbto) {
  Registro& r = base_[chave];
  r.chave = chave;
  r.protocolo = protocolo;
  r.dhRecbto = dhRecbto.empty() ? AgoraBrasilia() : dhRecbto;
  return r;
}

// The order decides which code is answered when several rules are broken.
std::string Livro::Conferir(const PedidoEvento& e, const CodigosEvento& c) {
  if (!ConferirDigito(e.chave).empty()) return "236";
  std::string seq = e.nSeq;
  // With two digits, sequence 1 is written 01 in the Id.
  if (seq.size() < std::size_t(c.digitosSequencia)) seq.insert(0, std::size_t(c.digitosSequencia) - seq.size(), '0');
  if (!e.id.empty() && e.id != "ID" + e.tpEvento + e.chave + seq) return c.id;
  const std::string prazo = Prazo(e.dhEvento, 0);
  if (prazo == "futuro") return c.futuro;
  if (e.tpEvento == "110140") return {};
  const Registro* r = Achar(e.chave);
  if (BaseEstrita()) {
    // The national environment (91) takes events of every state; the others only their own.
    if (e.cOrgao != "91" && e.cOrgao != e.chave.substr(0, 2)) return c.uf;
    if (e.cnpj != e.chave.substr(6, 14)) return c.autor;
    // A CT-e's EPEC names a key not yet authorised: its own service settles the rest.
    if (e.tpEvento == "110113") return {};
    // State and author come from the key itself, so they are answered before this even for an
    // unknown key.
    if (!r) return c.inexistente;
  }
  if (e.tpEvento == "110113") return {};
  // Reached with the strict base off: an unknown key has no record to check against and passes.
  if (!r) return {};
  const QDateTime autorizada = Instante(r->dhRecbto);
  if (e.tpEvento == "110111") {
    if (r->cancelado) return c.jaCancelado;
    // The NFC-e (model 65) has its own, shorter time.
    const qint64 prazo = e.chave.size() == 44 && e.chave.substr(20, 2) == "65" ? kPrazoCancelamentoNFCe : c.prazoCancelamento;
    // An NFC-e authorised 31 minutes ago has 1860 seconds against 1800 and is refused.
    if (autorizada.isValid() && autorizada.secsTo(QDateTime::currentDateTimeUtc()) > prazo) return c.foraDePrazo;
  }
  // The sequence is compared as a number, so 1 and 01 are the same event; Registrar must build its
  // map key alike.
  if (r->eventos.count({e.tpEvento, std::atoi(e.nSeq.c_str())})) return c.duplicado;
  return {};
}

// Call it once Conferir has answered empty: a repeated type and sequence would be overwritten. A
// key not in the base gets a record here without an authorisation protocol, and Achar finds it
// from then on.
const EventoRegistrado& Livro::Registrar(const PedidoEvento& e, const std::string& protocolo, const std::string& xEvento) {
  Registro& r = base_[e.chave];
  r.chave = e.chave;
  if (e.tpEvento == "110111") r.cancelado = true;
  EventoRegistrado& ev = r.eventos[{e.tpEvento, std::atoi(e.nSeq.c_str())}];
  ev = {protocolo, AgoraBrasilia(), xEvento};
  return ev;
}

}  // namespace fakesefaz
