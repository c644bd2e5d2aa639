// The carrier e-mail of the selection's shipping lists, with each selected invoice's XML and
// DANFE, and the customers' shipping files in their layouts; both queued in the suite's
// notifications after a send or a re-send on the shipping-list tab.
#include <QDir>
#include <QFile>

#include "module/edoc_components/U_eDoc_Nativo.h"
#include "module/edoc_components/U_eDoc_NativoComum_p.h"
#include "module/edoc_control/U_ArquivoExpedicao.h"
#include "module/edoc_control/U_EmailTransportadora.h"
#include "platform/data/DBTables.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vendor/Componentes.h"

using namespace nativo::comum;

// The shared function drives the mailing and is handed two callbacks: one writes to this form's
// log, the other turns one invoice row into its attachments, the XML first and the DANFE's PDF
// second. A null selection ends the call quietly, while an empty one is still passed on.
void TF_eDoc_Nativo::EnviarEmailTransportadora(TQuery* sel) {
  if (!sel) return;
  edocnotif::EnviarEmailTransportadora(
      *sel, [this](const QString& t, TColor c) { exibirLog(t, c); },
      [this](TQuery& nota) {
        // Named by the key's digits only, in the temporary folder.
        const QString chave = Texto(&nota, "CHAVE_ACESSO");
        const QString base = GetNomeDiretorioTemp() + NomeDaChave(chave);
        const QString xml = Texto(&nota, "ARQUIVO_NFE");
        const QString arquivoXml = base + QStringLiteral(".xml"), pdf = base + QStringLiteral(".pdf");
        {
          // The inner block ends the QFile's life early, so the XML is flushed and closed before
          // its path is returned as an attachment.
          QFile f(arquivoXml);
          // Truncate drops what an earlier send of the same key left behind, so a shorter XML
          // keeps no old tail.
          if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw Exception(QStringLiteral("Não foi possível gravar o arquivo %1.").arg(arquivoXml));
          f.write(xml.toUtf8());
        }
        // Worked out only while the member is empty and then kept, the same rule and path as in
        // modeloDanfe.
        if (Caminho_RTM.isEmpty()) Caminho_RTM = QDir(spdNFe->DiretorioTemplates()).filePath(QStringLiteral("Danfe/retrato.rtm"));
        spdNFe->ExportarDanfe(QStringLiteral("1"), xml, Caminho_RTM, 1, pdf, false);
        return QStringList{arquivoXml, pdf};
      });
}

// The fourth argument, which carries the document number, stays unused. The order number is read
// from the row Q_Romaneio stands on at the time of the call.
void TF_eDoc_Nativo::enviarEmailArquivoExpedicao(const QString& arquivo, const QString& destinatario, double codigo_empresa,
                                                 const QString&, const QString& chave) {
  const QString pedido = Texto(Q_Romaneio, "NUMERO_PEDIDO");
  // The e-mail and its file are queued together or not at all.
  vExisteAutoTexto = edocnotif::NotificarArquivoExpedicao([this](const QString& t, TColor c) { exibirLog(t, c); }, arquivo,
                                                          destinatario, codigo_empresa, chave, pedido, true);
}

void TF_eDoc_Nativo::gerarArquivoExpedicao(TDataSet& campos, const QString& numero_documento, double codigo_empresa,
                                           const QString&, double id_layout, double id_nota_fiscal, double id_entidade_dest) {
  edocexpedicao::TEnvioArquivo envio;
  envio.regras = edoclayout::TRegras::Componentes;
  envio.pasta = GetNomeDiretorioTemp();
  envio.log = [this](const QString& t, TColor c) { exibirLog(t, c); };
  // This leads back to enviarEmailArquivoExpedicao, which leaves its result in vExisteAutoTexto.
  envio.notificar = [this](const QString& arquivo, const QString& destinatario, double empresa, const QString& numero,
                           const QString& chave) { enviarEmailArquivoExpedicao(arquivo, destinatario, empresa, numero, chave); };
  envio.produzido = &vArquivoExpedicaoGerado;
  edocexpedicao::GerarArquivoExpedicao(envio, campos, numero_documento, codigo_empresa, id_layout, id_nota_fiscal,
                                       id_entidade_dest);
}

// The shared function calls back into gerarArquivoExpedicao with the fields, the invoice row and
// the layout. Its last callback reads vExisteAutoTexto at the moment it is asked, so it sees what
// the latest notification stored and not the value from before the run.
void TF_eDoc_Nativo::enviarArquivosExpedicao(TQuery* sel) {
  if (Vazia(sel)) return;
  edocexpedicao::EnviarArquivosExpedicao(
      *sel, [this](const QString& t, TColor c) { exibirLog(t, c); }, vArquivoExpedicaoGerado,
      [this](TDataSet& campos, TQuery& nota, double layout) {
        gerarArquivoExpedicao(campos, Texto(&nota, "NUMERO_DOCUMENTO"),
                              nota.FieldByName(QStringLiteral("CODIGO_EMPRESA"))->AsFloat(), Texto(&nota, "NOME_DEST"), layout,
                              nota.FieldByName(QStringLiteral("ID_NOTA_FISCAL"))->AsFloat(),
                              nota.FieldByName(QStringLiteral("ID_ENTIDADE_DEST"))->AsFloat());
      },
      [this] { return vExisteAutoTexto; });
}
