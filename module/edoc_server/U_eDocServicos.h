#pragma once
// What the document-server manager reaches outside itself: the services both managers share
// (module/edoc_control) and the customers' layout-file sender, which works on this manager.
#include <QString>

#include <functional>
#include <memory>

#include "module/edoc_control/U_ServicosEdoc.h"

class TDataSet;
class TF_eDoc;

// The layout-file sender of the expedition: builds one NF-e's file in the customer's layout and
// queues it to the customer's addresses; sets the manager's FcontrolaExibicaoMSGExpedicao.
class IArquivoLayoutExpedicao {
public:
  virtual ~IArquivoLayoutExpedicao() = default;
  virtual void enviarArquivoLayoutExpedicao(TF_eDoc& manager, TDataSet& campos, const QString& numero_documento,
                                            double codigo_empresa, const QString& nome_dest, double id_layout,
                                            double id_nota_fiscal, double id_entidade_dest) = 0;
};
using TCriaArquivoLayoutExpedicao = std::function<std::unique_ptr<IArquivoLayoutExpedicao>()>;
// Gives back the one it replaces.
TCriaArquivoLayoutExpedicao RegistrarArquivoLayoutExpedicao(TCriaArquivoLayoutExpedicao cria);
