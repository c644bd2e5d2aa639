#pragma once
// The customers' shipping files of a selection as both managers send them: each customer's
// preferences, the data query built from its layout's stored fields, the file of the layout's
// kind written in the temporary folder, queued by e-mail once per billing address and removed.
#include <QString>

#include <functional>

#include "module/edoc_control/U_ArquivoLayoutExpedicao.h"
#include "platform/ui/Graphics.h"

class TDataSet;
class TQuery;

namespace edocexpedicao {

using TLog = std::function<void(const QString& texto, TColor cor)>;

// The data query of a layout's fields (CAMPO, DESCRICAO in their order) for :ID_NOTA_FISCAL.
// Each CAMPO must be a field of the catalogue and a column of the shipping data; each
// DESCRICAO is a quoted name (the components manager doubles its quotes, the document server
// refuses them). A refused field raises, naming it in `campoLayoutAtual`.
QString ConsultaDadosExpedicao(TDataSet& campos, edoclayout::TRegras regras);

struct TEnvioArquivo {
  edoclayout::TRegras regras = edoclayout::TRegras::Servidor;
  QString pasta;  // the temporary folder, with its separator
  TLog log;
  // Queues the file for one address: file, address, company, document number, key.
  std::function<void(const QString&, const QString&, double, const QString&, const QString&)> notificar;
  // 1 after a file was built, 0 after a red line (the caller's closing line reads it).
  int* produzido = nullptr;
};

// One NF-e's file in its customer's layout, queued to the customer's billing addresses; every
// problem is a red line. The file leaves the temporary folder whatever happens.
void GerarArquivoExpedicao(const TEnvioArquivo& envio, TDataSet& campos, const QString& numero_documento,
                           double codigo_empresa, double id_layout, double id_nota_fiscal, double id_entidade_dest);

// For each NF-e of the selection: its customer's layout checked and, when the customer asks
// for the file, `gerar` with the layout's fields; the closing line when the last NF-e produced
// a file and `autoTexto` says the company's text was found.
void EnviarArquivosExpedicao(TQuery& selecao, const TLog& log, int& produzido,
                             const std::function<void(TDataSet& campos, TQuery& nota, double id_layout)>& gerar,
                             const std::function<bool()>& autoTexto);

}  // namespace edocexpedicao
