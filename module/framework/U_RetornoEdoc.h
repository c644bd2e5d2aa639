#pragma once
// Result records of the e-document operations: every manager fills the same shapes, so the
// screens read them without knowing which manager served them.

#include <QString>
#include <functional>
#include <memory>
#include <vector>

class QObject;
class TObject;
class TStringList;

// The result of one operation on one electronic document.
struct TRetornoManager {
  double id_documento = 0;
  QString recibo;
  QString protocolo;
  QString chaveAcesso;
  QString digitoChaveAcesso;
  QString formaEmissao;
  QString modeloDocumento;
  QString codigoRetorno;
  QString descricaoRetorno;
  QString situacao;
  QString descricaoSituacao;
  QString eMailEnviado;
  QString destinatariosEmail;
  QString descricaoFormaEmissao;
  QString dataCancelamento;
  QString dataAutorizacao;
  QString numero_documento;
  QString serie_documento;
  QString protocoloCancelamento;
  QString xmlDestinatario;
  QString dataEncerramento;
  QString protocoloEncerramento;
  QString retorno_completo;
  bool EPEC = false;
  // Referenced, not owned by a copy: copies of the record share the one list, which lives
  // as long as some record still refers to it. The filling manager creates it.
  std::shared_ptr<TStringList> XML;
};

using TArrayRetornoSefaz = std::vector<TRetornoManager>;

// The reply to a batch receipt query.
struct TRetornoRecibo {
  QString nRec;
  QString cStat;
  QString xMotivo;
  QString cUF;
  QString dhRecbto;
  TArrayRetornoSefaz protNFe;
};

// One event of a document.
struct TRecEvento {
  QString evento;
  QString codigoEvento;
  QString protocolo;
  QString situacao;
  QString retorno;
  QString data;
};

using TAEventos = std::vector<TRecEvento>;

// The events of one document with the reply's XML.
struct TRetEventos {
  TAEventos Eventos;
  std::shared_ptr<TStringList> Xml;
};

// Asks the owner to recompute IBS/CBS; `focus` and `validar` as the caller decides.
using TProcRecalcIBSCBS = std::function<void(TObject* sender, bool focus, bool validar)>;
