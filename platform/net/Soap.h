#pragma once
// SOAP 1.1 clients, document/literal: message types described by tables (element, kind,
// presence, namespace, base, list item names), objects of those types, one writer and one
// reader of them, and the call over HttpClient. A SOAP fault raises Exception with the fault
// string; a transport failure raises with the transport's text.
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/rtl/DateTime.h"
#include "platform/rtl/SysUtils.h"

namespace pugi {
class xml_node;
}

namespace net {

class HttpClient;

namespace soap {

enum class Tipo : std::uint8_t { Texto, Byte, Int16, Int32, Int64, Logico, Decimal, DataHora, Lista, Objeto };

enum class Presenca : std::uint8_t {
  Obrigatorio,  // always written; a number nobody set is 0
  Opcional,     // written only after its setter ran
  Anulavel,     // a decimal, date-time or object without value is nil; a number is always written
};

struct Classe;

struct Campo {
  std::string nome;
  Tipo tipo = Tipo::Texto;
  Presenca presenca = Presenca::Obrigatorio;
  const Classe* classe = nullptr;  // of a list's items or of an object
  std::string item;                // a list item's element name; empty: the item class's wire name
};

// One message type. Fields of the base come first on the wire.
struct Classe {
  std::string nome;     // the class's own name (Retorno2)
  std::string nomeXml;  // its wire name (Retorno)
  std::string ns;       // the namespace of the type and of the elements of its fields
  const Classe* base = nullptr;
  std::vector<Campo> campos;  // its own fields, in order

  // Every field, base first, with the type that declares it; the index is the one the
  // objects use.
  struct Membro {
    const Campo* campo;
    const Classe* dono;
  };
  const std::vector<Membro>& Todos() const;
  int Indice(std::string_view campo) const;  // -1 when it has no such field
  const std::string& NomeXml() const { return nomeXml.empty() ? nome : nomeXml; }

  mutable std::vector<Membro> todos_;  // filled on first use
};

// A date-time: an instant in UTC.
struct DataHora {
  TDateTime utc;
};

// An object of a message type. Owns its lists' items and its objects.
class TRemotable {
public:
  struct Valor {
    QString texto;
    std::int64_t inteiro = 0;
    bool logico = false;
    std::optional<QString> decimal;  // the decimal's text, "." as separator
    std::optional<DataHora> data;
    std::vector<std::unique_ptr<TRemotable>> lista;
    std::unique_ptr<TRemotable> objeto;
    const TRemotable* emprestado = nullptr;  // an argument the caller keeps
    bool atribuido = false;
  };

  explicit TRemotable(const Classe& classe);
  virtual ~TRemotable();
  TRemotable(const TRemotable&) = delete;
  TRemotable& operator=(const TRemotable&) = delete;

  const Classe& classe() const { return *classe_; }
  const std::vector<Classe::Membro>& Campos() const { return *campos_; }
  const Valor& valor(std::size_t i) const { return valores_[i]; }

  // Setters raise the field's assigned flag. An integer keeps only its kind's bits (an
  // unsigned byte of 256 is 0).
  void SetTexto(std::string_view campo, const QString& v);
  void SetInteiro(std::string_view campo, std::int64_t v);
  void SetLogico(std::string_view campo, bool v);
  void SetDecimal(std::string_view campo, double v);  // up to 15 significant digits
  void SetDecimalTexto(std::string_view campo, const QString& v);  // raises on a text that is no decimal
  void SetDataHora(std::string_view campo, TDateTime utc);
  void SetLista(std::string_view campo, std::vector<std::unique_ptr<TRemotable>> itens);
  void SetObjeto(std::string_view campo, std::unique_ptr<TRemotable> obj);
  // An argument object that stays the caller's: written as an owned one.
  void SetObjetoEmprestado(std::string_view campo, const TRemotable* obj);

  QString Texto(std::string_view campo) const;
  std::int64_t Inteiro(std::string_view campo) const;
  bool Logico(std::string_view campo) const;
  std::optional<QString> Decimal(std::string_view campo) const;
  std::optional<DataHora> Data(std::string_view campo) const;
  const std::vector<std::unique_ptr<TRemotable>>& Lista(std::string_view campo) const;
  const TRemotable* Objeto(std::string_view campo) const;
  bool Atribuido(std::string_view campo) const;

  Valor& valorMutavel(std::size_t i) { return valores_[i]; }

private:
  std::size_t Posicao(std::string_view campo, Tipo tipo) const;

  const Classe* classe_;
  const std::vector<Classe::Membro>* campos_;
  std::vector<Valor> valores_;
};

// The integer kinds' truncation, as the fields keep them.
std::int64_t Truncar(Tipo tipo, std::int64_t v);
// xs:dateTime of an instant ("2026-12-15T08:30:00Z") and back (with Z, an offset or none,
// none read as UTC); false for a text that is no date-time.
std::string TextoDataHora(const DataHora& d);
bool LerDataHora(std::string_view texto, DataHora& d);
// The decimal text of a number: up to 15 significant digits, "." and no trailing zeros.
QString TextoDecimal(double v);

// Writes obj as element `nome` under `pai`, in the object's type's namespace; each field's
// element stands in the namespace of the type that declares it.
void Escrever(pugi::xml_node pai, const std::string& nome, const TRemotable& obj, const std::string& nsPai);
// Reads an element into a new object of `classe`; fields carry their assigned flags as read.
// Raises Exception for a value that does not fit its kind.
std::unique_ptr<TRemotable> Ler(const pugi::xml_node& el, const Classe& classe);

// One operation: its SOAP action and the wrapper types of request and answer.
struct Operacao {
  std::string nome;
  std::string acao;
  const Classe* pedido = nullptr;
  const Classe* resposta = nullptr;  // none: a one-way operation with an empty answer
};

// The whole SOAP 1.1 envelope of a request body.
std::string Envelope(const TRemotable& pedido);
// Reads an answer envelope: the Body's element as `resposta`. A fault raises with its
// faultstring; text that is no SOAP 1.1 envelope, or another element, raises.
std::unique_ptr<TRemotable> LerResposta(std::string_view envelope, const Classe& resposta);

// What a service declares to the run time: an invokable interface (namespace, encoding,
// style, the action template with "%operationName%") and its named types.
struct Interface {
  std::string nome, ns, codificacao;
  std::string acaoPadrao;  // empty: no SOAPAction
  bool documento = true;   // document/literal
  std::vector<std::string> operacoes;
  std::string Acao(const std::string& operacao) const;
};

struct TipoLista {
  std::string nome, nomeXml, ns;
  const Classe* item = nullptr;
};

class Registro {
public:
  static Registro& Global();
  void RegistrarInterface(Interface i);  // a second registration of a name replaces the first
  void RegistrarClasse(const Classe* c);
  void RegistrarLista(TipoLista l);
  const Interface* AcharInterface(std::string_view nome) const;
  // By the class's own name or by its wire name in the namespace.
  const Classe* AcharClasse(std::string_view nome) const;
  const Classe* AcharClasseXml(std::string_view nomeXml, std::string_view ns) const;
  const TipoLista* AcharLista(std::string_view nome) const;

private:
  std::vector<Interface> interfaces_;
  std::vector<const Classe*> classes_;
  std::vector<TipoLista> listas_;
};

// A SOAP fault: the message is the fault string.
class ESoapFault : public Exception {
  using Exception::Exception;
};

// The client of one service address, as the proxies hold it.
class TSoapCliente {
public:
  TSoapCliente();
  ~TSoapCliente();
  TSoapCliente(const TSoapCliente&) = delete;
  TSoapCliente& operator=(const TSoapCliente&) = delete;

  void SetURL(std::string url) { url_ = std::move(url); }
  const std::string& URL() const { return url_; }
  void SetWSDLLocation(std::string wsdl) { wsdl_ = std::move(wsdl); }
  const std::string& WSDLLocation() const { return wsdl_; }
  void SetServico(std::string servico, std::string porta) {
    servico_ = std::move(servico);
    porta_ = std::move(porta);
  }
  const std::string& Servico() const { return servico_; }
  const std::string& Porta() const { return porta_; }
  HttpClient& Http() { return *http_; }

  // Sees each request's text before it is posted (the operation's name, the envelope).
  std::function<void(const std::string& operacao, const std::string& pedido)> OnBeforeExecute;

  // Posts the request; the answer object, or none for a one-way operation.
  std::unique_ptr<TRemotable> Chamar(const Operacao& op, const TRemotable& pedido);

private:
  std::unique_ptr<HttpClient> http_;
  std::string url_, wsdl_, servico_, porta_;
};

// RPC style with the SOAP encoding: the operation's element in the interface's namespace, each
// argument a typed string, the envelope in the interface's encoding (ISO-8859-1 writes what
// Latin-1 lacks as character references); the answer's element holds the result in its first
// child. A fault raises ESoapFault with its fault string alone (never the request).
struct ArgumentoRpc {
  std::string nome;
  QString valor;
};
std::string EnvelopeRpc(const Interface& i, const std::string& operacao, const std::vector<ArgumentoRpc>& args);
QString LerRespostaRpc(std::string_view envelope, const std::string& operacao);
// Posts through the client's HTTP (its time-outs and TLS checks) with the interface's action.
QString ChamarRpc(TSoapCliente& cliente, const Interface& i, const std::string& operacao,
                  const std::vector<ArgumentoRpc>& args);

}  // namespace soap
}  // namespace net
