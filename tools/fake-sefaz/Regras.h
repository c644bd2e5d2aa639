#pragma once
// What the fake authority keeps of every key it settled, and the rules of the taxpayer manuals it
// refuses by, shared by the NF-e, CT-e and MDF-e services: the key made of the document's own
// fields, its check digit, the emission date against the authority's clock, and the events a key
// takes (known key, its issuer and state, cancellation once and in time, a sequence once).
#include <QDateTime>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace fakesefaz {

// Who answers for a state. Each address of the fake names the authoriser it stands for
// (`?autorizador=`): a state's own service, SVRS or SVAN for the states they serve, SVCAN and SVCRS
// (NF-e) or SVCRS and SVCSP (CT-e) in contingency, AN (the national environment: the NF-e's EPEC).
// An address that names none is a test's bare door and serves every state.
enum class Documento { NFe, CTe };
// The states by their acronyms, in the IBGE codes' order.
const std::vector<std::string>& Siglas();
// The IBGE code of an acronym ("SP" -> "35"), empty when unknown.
std::string CodigoDaSigla(const std::string& sigla);
// The authoriser of a state's normal service ("SC" -> "SVRS", "SP" -> "SP").
std::string AutorizadorDoEstado(Documento d, const std::string& sigla);
// Whether `autorizador` answers for the state of IBGE code `cUF`.
bool AtendeEstado(Documento d, const std::string& autorizador, const std::string& cUF);

// Whether `AtendeEstado` is held against requests (on by default; `Autoridade::SetEstadoEstrito`).
bool EstadoEstrito();
void SetEstadoEstrito(bool estrito);

// The 44 digits of an access key by their parts; false unless it is 44 digits.
struct PartesChave {
  std::string cUF, aamm, cnpj, mod, serie, numero, tpEmis, codigo, dv;
};
bool LerChave(const std::string& chave, PartesChave& p);
// The check digit of the first 43 digits (modulus 11, weights 2 to 9 from the right).
int DigitoDaChave(const std::string& chave);
// 236 for a key whose check digit is wrong; empty otherwise.
std::string ConferirDigito(const std::string& chave);

// The document's own fields a key is made of.
struct CamposDocumento {
  std::string cUF, dhEmi, cnpj, mod, serie, numero, tpEmis, codigo, dv;
};
// 236 for a wrong check digit, 502 when the key is not the concatenation of the document's fields
// (state, year and month of its emission, issuer, model, series, number, emission type, code).
std::string ConferirChave(const std::string& chave, const CamposDocumento& c);

// The manuals' limit of a document's age, and the one the fake applies (by default the manuals';
// 0: none, for a test of a document whose date is fixed; `Autoridade::SetAtrasoEmissao`).
inline constexpr qint64 kAtrasoEmissaoDias = 30;
qint64 AtrasoEmissao();
void SetAtrasoEmissao(qint64 dias);

// Whether events and manifests answer to the base's rules too: an event of a key never authorised
// (217), of another issuer (574) or state (250), and the manifest's business rules. On by default;
// `Autoridade::SetBaseEstrita` sets it.
bool BaseEstrita();
void SetBaseEstrita(bool estrita);

// The rules a document's own fields answer to: its key (236, 502) and its emission date, ahead of
// the authority's clock (`futuro`, the kind's own code) or more than `dias` old (228; 0: no limit).
std::string RegrasDoDocumento(const std::string& chave, const CamposDocumento& c, const std::string& futuro,
                              qint64 dias = AtrasoEmissao());

// An instant in the authority's written forms (with its offset; without one, Brasília's).
QDateTime Instante(const std::string& texto);
// The authority's clock as it writes it, in Brasília's offset, whatever the host's zone.
std::string AgoraBrasilia();

// Tolerances the manuals publish: a clock ahead of the authority's by five minutes at most,
// a document sent up to 30 days after its emission.
inline constexpr qint64 kToleranciaSegundos = 300;

// "futuro" when `dh` is ahead of the authority's clock beyond the tolerance, "atrasado" when it is
// more than `dias` before it, "invalido" when it is no instant; empty when it is in time.
std::string Prazo(const std::string& dh, qint64 dias);

// One event the authority registered on a key.
struct EventoRegistrado {
  std::string protocolo, dhRegEvento, xEvento;
};

// What the authority keeps of a key.
struct Registro {
  std::string chave, protocolo, dhRecbto, digVal = "AAAA";
  bool cancelado = false;
  std::map<std::pair<std::string, int>, EventoRegistrado> eventos;  // (tpEvento, nSeqEvento)
  const EventoRegistrado* Cancelamento() const;
};

// An NFC-e is cancelled within 30 minutes of its authorisation (the same code as the NF-e's 24 hours).
inline constexpr qint64 kPrazoCancelamentoNFCe = 30 * 60;

// The codes of one kind's event rules (the manuals give each kind its own).
struct CodigosEvento {
  std::string inexistente = "217";  // key not in the base
  std::string autor = "574";        // the event's author is not the key's issuer
  std::string uf = "250";           // the event's state is not the key's
  std::string jaCancelado = "420";  // cancellation of a cancelled key
  std::string foraDePrazo = "501";  // cancellation later than the law allows
  std::string duplicado = "573";    // a type and sequence already registered
  std::string futuro = "578";       // dated ahead of the authority's clock
  std::string id = "572";           // Id other than "ID" + type + key + sequence
  qint64 prazoCancelamento = 24 * 3600;  // the NFC-e's is kPrazoCancelamentoNFCe whatever the kind's
  int digitosSequencia = 2;         // of nSeqEvento in the Id
};

// The base of one kind: every key authorised, its protocol, its events.
class Livro {
public:
  Registro* Achar(const std::string& chave);
  // An authorised key of the same issuer, model, series and number but other digits.
  const Registro* MesmoNumero(const std::string& chave) const;
  // Registers `chave` as authorised now (or at `dhRecbto`), with `protocolo`.
  Registro& Autorizar(const std::string& chave, const std::string& protocolo, const std::string& dhRecbto = {});

  struct PedidoEvento {
    std::string chave, cnpj, cOrgao, tpEvento, nSeq, dhEvento, id;
  };
  // The first rule an event breaks, empty when it breaks none. EPEC (110140, CT-e 110113) names a key not yet
  // authorised and is left to its own service.
  std::string Conferir(const PedidoEvento& e, const CodigosEvento& c);
  // Registers an accepted event; a cancellation marks the key.
  const EventoRegistrado& Registrar(const PedidoEvento& e, const std::string& protocolo, const std::string& xEvento);

private:
  std::map<std::string, Registro> base_;
};

}  // namespace fakesefaz
