// "Documentos" and "Gerar Boleto" of the manager: the duplicates by the company's line of
// business and the installation's layout, the slips of the selection (the pending-slips
// question first), the return voucher, the pending receipt stubs and the pallet voucher.
#include "module/edoc_components/U_eDoc_Nativo.h"

#include <map>

#include "module/edoc_components/U_eDoc_NativoComum_p.h"
#include "module/edoc_components/U_eDoc_NativoDocumentos.h"
#include "module/edoc_control/U_PassosRomaneio.h"
#include "module/edoc_control/U_ServicosEdoc.h"
#include "module/edoc_control/U_eDoc_MensagemBoleto.h"
#include "module/edoc_control/impressao/U_ImpressaoEdoc.h"
#include "module/framework/U_Preview.h"
#include "module/framework/U_TAVRO.h"
#include "platform/data/DBTables.h"
#include "platform/report/Report.h"
#include "platform/report/DataSetRowSource.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Variant.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"

using namespace nativo::comum;

namespace {

constexpr int kOpVisualizar = 2;

// The table is a static inside the function, built at the first call, so a routine may be
// registered even during static initialisation elsewhere without depending on the order in which
// the files are initialised.
std::map<QString, TLayoutDuplicata>& Layouts() {
  static std::map<QString, TLayoutDuplicata> layouts;
  return layouts;
}

void ReabrirNativoDocumentos(TQuery* q) {
  q->Close();
  q->Open();
}

TQuery* NovaConsulta(const QString& sql) { return edocimp::NovaConsulta(sql); }

// The return voucher: the occurrence bulletins of the document's own entry invoice that chose a
// credit ("C") still unused.
const QString kVoucher = QStringLiteral(
    "SELECT B.ID_BOLETIM_OCORRENCIA, B.DATA_OCORRENCIA, NVL(B.VALOR_VOUCHER, 0) VALOR_VOUCHER, N.NUMERO_DOCUMENTO,\n"
    "       N.SERIE, N.NOME_DEST, E.RAZAO_SOCIAL RAZAO_SOCIAL_EMPRESA, USER USUARIO\n"
    "  FROM TAVRO_VEN.BOLETIM_OCORRENCIA_DEV B, TAVRO_MAT.NOTA_ENTRADA NE, TAVRO_NFE.NOTA_FISCAL N, TAVRO_FIS.EMPRESA E\n"
    " WHERE N.ID_NOTA_FISCAL = :ID_NOTAFISCAL\n"
    "   AND NE.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL\n"
    "   AND B.SEQUENCIAL_NOTA_ENTRADA = NE.SEQUENCIAL_NOTA_ENTRADA\n"
    "   AND B.OPCAO_DEVOLUCAO = 'C'\n"
    "   AND NVL(B.VOUCHER_UTILIZADO, 0) = 0\n"
    "   AND E.CODIGO_EMPRESA (+) = N.CODIGO_EMPRESA\n"
    " ORDER BY B.ID_BOLETIM_OCORRENCIA");

// The customers of the shipping lists of key 14 with invoices whose receipt stub has not come
// back, when the company's sales parameters ask for them.
const QString kRelatorio = QStringLiteral(
    "SELECT NS.CODIGO_CLIENTE, CL.RAZAO_SOCIAL, NS.NOTA_SAIDA, NS.SERIE, N.DATA_EMISSAO, N.VALOR_TOTAL,\n"
    "       N.SEQUENCIAL_ROMANEIO, TRUNC(SYSDATE) - TRUNC(N.DATA_EMISSAO) DIAS, USER USUARIO\n"
    "  FROM TAVRO_MAT.NOTA_SAIDA NS, TAVRO_NFE.NOTA_FISCAL N, TAVRO_FIN.CLIENTE CL, TAVRO_VEN.PARAMETROS PV\n"
    " WHERE NS.CODIGO_CLIENTE IN (SELECT X.CODIGO_CLIENTE FROM TAVRO_MAT.NOTA_SAIDA X, TAVRO_NFE.NOTA_FISCAL XN\n"
    "                              WHERE XN.ID_NOTA_FISCAL = X.ID_NOTA_FISCAL\n"
    "                                AND XN.SEQUENCIAL_ROMANEIO IN (SELECT C.NUMERO FROM TAVRO.CLAUSULA_IN C WHERE C.CHAVE = 14))\n"
    "   AND N.ID_NOTA_FISCAL = NS.ID_NOTA_FISCAL\n"
    "   AND N.SITUACAO = 'A'\n"
    "   AND NVL(N.SEQUENCIAL_ROMANEIO, -1) NOT IN (SELECT C.NUMERO FROM TAVRO.CLAUSULA_IN C WHERE C.CHAVE = 14)\n"
    "   AND NOT EXISTS (SELECT 1 FROM TAVRO_MAT.NOTA_SAIDA_CANHOTO K\n"
    "                    WHERE K.SEQUENCIAL_NOTA_SAIDA = NS.SEQUENCIAL_NOTA_SAIDA AND K.DATA_RECEBIMENTO IS NOT NULL)\n"
    "   AND CL.CODIGO_CLIENTE = NS.CODIGO_CLIENTE\n"
    "   AND PV.CODIGO_EMPRESA = N.CODIGO_EMPRESA\n"
    "   AND NVL(PV.IMPRIME_CANHOTO_PENDENTE_FAT, 0) = 1\n"
    " ORDER BY CL.RAZAO_SOCIAL, N.DATA_EMISSAO, NS.NOTA_SAIDA");

}  // namespace

void RegistrarLayoutDuplicata(const QString& nome, TLayoutDuplicata rotina) {
  // Names are stored in upper case because btnDocumentosClick trims and upper-cases the configured
  // name before looking it up: a routine registered as "Laser" is found when the configuration
  // holds " laser ". Registering a name again replaces its earlier routine.
  if (rotina) Layouts()[nome.toUpper()] = std::move(rotina);
  else Layouts().erase(nome.toUpper());
}

// The queries and reports of "Documentos", made at its first use and kept with the form.
struct TF_eDoc_Nativo::TDocumentos {
  // The queries must stay declared before the row sources, which are built from references to
  // them; members are created in this order and destroyed in reverse, so a row source does not
  // outlive its query.
  std::unique_ptr<TQuery> QVoucher{NovaConsulta(kVoucher)},
      Q_Relatorio{NovaConsulta(kRelatorio)};
  TppReport ppVoucher, ppRelatorio;
  rpt::DataSetRowSource vouchers{*QVoucher}, pendentes{*Q_Relatorio};
  edocimp::ValePallet vale;
  int logosCarregados = 0;

  TDocumentos() {
    edocimp::CarregarLayout(ppVoucher, QStringLiteral("ppVoucher"));
    // The layout has to be loaded first, since its own source is read back here and handed over
    // again with the query's rows attached.
    ppVoucher.Design().SetSource(ppVoucher.Design().source, &vouchers);
    ppVoucher.Design().beforePrint = [this](rpt::Report& r) {
      if (edocimp::CarregarLogotipo(r, "ppImageVoucher")) ++logosCarregados;
    };
    edocimp::CarregarLayout(ppRelatorio, QStringLiteral("ppRelatorio"));
    ppRelatorio.Design().SetSource(ppRelatorio.Design().source, &pendentes);
    ppRelatorio.Design().beforePrint = [this](rpt::Report& r) {
      if (edocimp::CarregarLogotipo(r, "ppImageRelatorio")) ++logosCarregados;
      // The page header is laid out before any row: the user comes from the query.
      if (rpt::Element* u = r.FindElement(QStringLiteral("ppLblUsuarioValor")); u && !Q_Relatorio->IsEmpty())
        u->text = Q_Relatorio->FieldByName(QStringLiteral("USUARIO"))->AsString();
    };
  }
};

// Creates the set at the first call and hands out the same object afterwards. The report callbacks
// keep its address, so it is built in place and must not be moved.
TF_eDoc_Nativo::TDocumentos& TF_eDoc_Nativo::documentos() {
  if (!documentos_) documentos_ = std::make_shared<TDocumentos>();
  return *documentos_;
}

void TF_eDoc_Nativo::previewValePallet(double id_nota_fiscal) { documentos().vale.Visualizar(this, id_nota_fiscal); }

// Asks about slips only when a title without one exists; otherwise, or when the check or dialog
// fails, the answer stays 6 and the slips go on. Only an answer of 2 returns false. The full
// answer goes out through resposta, which may be null, because the caller also tells 7 apart from
// the others.
bool TF_eDoc_Nativo::confirmarBoletosPendentes(int* resposta) {
  int r = 6;
  try {
    if (existeTituloSemBoleto()) {
      TF_eDoc_MensagemBoleto dialogo(this);
      dialogo.ShowModal();
      r = dialogo.RespostaTela;
    }
  } catch (const EAbort&) {
    throw;
  } catch (const std::exception&) {
    r = 6;  // a question that cannot be asked does not stop the slips
  }
  if (resposta) *resposta = r;
  return r != 2;
}

// Slip registration, when the remittance type calls for it, replaces the rest of the button; other
// types than "SM" do nothing. On the CT-e and MDF-e tabs only the companion documents are made.
// For NF-e the order is duplicates, slips, return voucher, pending stubs and pallet voucher, with
// the clause keys carrying the selection to the queries. An abort in any of the NF-e steps skips
// those after it.
void TF_eDoc_Nativo::btnDocumentosClick(TObject*) {
  const QString tipo = tipoRemessaContaPadrao();
  if (edocpassos::RegistroDeBoletos(tipo)) {
    registrarBoletosPlugBoleto();
    return;
  }
  if (tipo != u"SM") return;
  const Variant pais = ValorConfiguracao(QStringLiteral("CODIGO_PAIS_EMPRESA"));
  const bool porImpressao = !VarIsNull(pais) && pais.AsInteger() == 5860;
  auto botoes = [this, porImpressao](bool ligar) {
    if (porImpressao) habilitaControlesImpressao(ligar, ligar);
    else habilitaBotoes(ligar, false);
  };
  botoes(false);
  // Turns the buttons back on at each way out from here, early returns, aborts and exceptions
  // included. It holds its own copy of the lambda, so the same pair of controls that was switched
  // off is switched on.
  struct Religa {
    std::function<void(bool)> f;
    ~Religa() { f(true); }
  } religa{botoes};

  if (abaCTeAtiva() || abaMDFeAtiva()) {
    // The companion documents of the selected CT-e (their errors do not stop the dialog).
    LimpaClausulaIn(16);
    // Here even an abort is swallowed, unlike in the NF-e steps below: the dialog opens with
    // whatever keys were stored before the failure.
    try {
      TQuery* ctes = selecionarCTe();
      for (ctes->First(); !ctes->Eof(); ctes->Next())
        InsereClausulaIn(16, Variant(ctes->FieldByName(QStringLiteral("ID_CTE"))->AsInteger()));
    } catch (const EAbort&) {
    } catch (const std::exception&) {
    }
    DocumentosCTe();
    geraNotaEntradaCartaFrete();
    return;
  }
  TQuery* sel = selecionarNFe();
  LimpaClausulaIn(7);
  for (sel->First(); !sel->Eof(); sel->Next()) InsereClausulaIn(7, sel->FieldByName(QStringLiteral("ID_NOTA_FISCAL"))->Value());
  // Reopened only after key 7 has been refilled, so that the rows belong to the present selection
  // and not to an earlier click.
  ReabrirNativoDocumentos(Q_Documentos_Financeiros);
  TDocumentos& d = documentos();

  Q_Documentos_Financeiros->First();
  // The first row speaks for the whole selection: its company configures the slip generator, with
  // 0 when there are no rows.
  const int empresa = Vazia(Q_Documentos_Financeiros)
                          ? 0
                          : Q_Documentos_Financeiros->FieldByName(QStringLiteral("CODIGO_EMPRESA"))->AsInteger();
  sql_impressao_duplicata = edocpassos::SqlDuplicataDoRamo(*Q_Documentos_Financeiros);

  LimpaClausulaIn(8);
  LimpaClausulaIn(9);
  bool temDuplicata = false, temBoleto = false;
  for (Q_Documentos_Financeiros->First(); !Q_Documentos_Financeiros->Eof(); Q_Documentos_Financeiros->Next()) {
    // Each outgoing invoice goes under key 8 or key 9, not both. With DUPLICATA as S, N, S, two
    // invoices land under 8 and one under 9, and both flags become true, so both branches below
    // run.
    const bool duplicata = Texto(Q_Documentos_Financeiros, "DUPLICATA") == u"S";
    InsereClausulaIn(duplicata ? 8 : 9, Q_Documentos_Financeiros->FieldByName(QStringLiteral("SEQUENCIAL_NOTA_SAIDA"))->Value());
    (duplicata ? temDuplicata : temBoleto) = true;
  }

  {
    // The keys must last until the duplicates, slips and voucher are done, and are emptied even
    // when a step aborts. Being declared before the generator, this guard is destroyed after it.
    struct Limpa {
      ~Limpa() {
        for (int chave : {7, 8, 9}) LimpaClausulaIn(chave);
      }
    } limpa;
    const std::unique_ptr<IGeracaoBoletos> boletos = NovaGeracaoBoletos();
    boletos->Configurar(empresa, 0, 0);
    if (temDuplicata) {
      const QString layout = VarToStr(ValorConfiguracao(QStringLiteral("imprime_duplicata"))).trimmed().toUpper();
      const QStringList nomes = edocpassos::LayoutsDuplicataAceitos();
      // The standard layout is tested before the table, so a routine registered under PADRAO is
      // not used by this button. An empty configuration prints no duplicate and gives no message.
      if (layout == u"PADRAO") {
        boletos->VisualizarDuplicatas();
      } else if (!layout.isEmpty() && nomes.contains(layout)) {
        const auto rotina = Layouts().find(layout);
        if (rotina == Layouts().end() || !rotina->second)
          MessageDlg(QStringLiteral("Não foi possível executar a impressão da(s) duplicata(s)!"), mtError, mbOK);
        else
          rotina->second(*this);
      } else if (!layout.isEmpty()) {
        MessageDlg(QStringLiteral("Layout de Duplicata (") + layout +
                       QStringLiteral(") não homologado para o eDoc! Verifique os parametros de configuração do sistema."),
                   mtWarning, mbOK);
        // An unknown layout ends the whole button, slips and vouchers included, whereas a listed
        // layout without a routine only shows its box and lets the slips follow.
        Abort();
      }
    }
    // No handler surrounds this check: if it raises, the slips, the voucher and the later previews
    // are skipped, though the duplicates have already been shown.
    verificaSelecaoAutorizada(selecionarNFe());
    if (temBoleto) {
      if (titulosReceberBaixados()) {
        MessageDlg(QStringLiteral("Os Títulos a Receber estão baixados! Para reimprimir os boletos precisa ser feito direto no "
                                  "programa de Títulos a Receber."),
                   mtWarning, mbOK);
      } else {
        int resposta = 6;
        // The homologation check runs only after the question was accepted. Answer 7 also counts
        // as accepted and reaches the generator as a true last argument; a refusal skips just the
        // slips, and the voucher is still looked up.
        if (confirmarBoletosPendentes(&resposta) && verificarHomologacaoBoletos()) {
          try {
            boletos->GerenciarGeracaoBoleto(kOpVisualizar, true, false, resposta == 7);
          } catch (const EAbort&) {
            throw;
          } catch (const std::exception& e) {
            exibirLog(QStringLiteral("Erro Geração de Boleto: ") + Mensagem(e), clRed);
          }
        }
      }
    }
    // The return voucher of the current selected document.
    const Variant atual = Vazia(Q_NFeSelecionada) ? Null() : Q_NFeSelecionada->FieldByName(QStringLiteral("ID_NOTA_FISCAL"))->Value();
    d.QVoucher->Close();
    d.QVoucher->ParamByName(QStringLiteral("ID_NOTAFISCAL")).SetValue(atual);
    d.QVoucher->Open();
    if (!d.QVoucher->IsEmpty()) {
      d.ppVoucher.DeviceType = QStringLiteral("Screen");
      TF_Preview preview(this);
      preview.Execute(d.ppVoucher);
    }
  }
  // Neither the stubs nor the pallet voucher stop the button.
  try {
    // This query reads key 14, which this method neither fills nor clears: its rows depend on what
    // was left there beforehand. It must be reopened on each click for that reason.
    ReabrirNativoDocumentos(d.Q_Relatorio.get());
    if (!d.Q_Relatorio->IsEmpty()) {
      d.ppRelatorio.DeviceType = QStringLiteral("Screen");
      TF_Preview preview(this);
      preview.Execute(d.ppRelatorio);
    }
  } catch (const EAbort&) {
    throw;
  } catch (const std::exception&) {
  }
  try {
    if (!Vazia(Q_NFeSelecionada)) previewValePallet(Q_NFeSelecionada->FieldByName(QStringLiteral("ID_NOTA_FISCAL"))->AsFloat());
  } catch (const EAbort&) {
    throw;
  } catch (const std::exception&) {
  }
}

// Generates slips for the selection as soon as one selected invoice has some pending, and refuses
// with a warning when none has. It works on the NF-e and shipping-list tabs only.
void TF_eDoc_Nativo::btnGerarBoletoClick(TObject*) {
  if (!TabSheetNFe->TabVisible() && !TabSheetRomaneio->TabVisible()) return;
  TQuery* sel = selecionarNFe();
  verificaSelecaoAutorizada(sel);
  bool pendentes = false;
  for (sel->First(); !sel->Eof(); sel->Next()) {
    // With pending counts 0, 2 and 1, the first row is passed over, the second starts the
    // generation and the third is not visited, because one call covers the selection.
    if (sel->FieldByName(QStringLiteral("QUANTIDADE_BOLETOS_PENDENTES"))->AsInteger() <= 0) continue;
    pendentes = true;
    exibirLog(QString(), clBlack);
    try {
      gerarBoletosEnvio(sel);
    } catch (const EAbort&) {
      throw;
    } catch (const std::exception& e) {
      exibirLog(QStringLiteral("Erro Geração de Boleto: ") + Mensagem(e), clRed);
    }
    // The slips of the whole selection went at once.
    break;
  }
  // The flag is set before the generation is tried, so a failed attempt is reported in the log and
  // does not also bring up this warning.
  if (!pendentes) {
    MessageDlg(QStringLiteral("Operação permitida somente para notas que possuem Boletos Pendentes!"), mtWarning, mbOK);
    Abort();
  }
  remarcaSelecaoNFe(sel);
}
