// The conference DACTE of the CT-e the server cannot render: `DacteConferencia` for the CT-e
// of key 5, `ppRCT` for the manual ones of key 25, after the CT-e preview.
#include <QBuffer>
#include <QImage>

#include <memory>

#include "module/edoc_control/impressao/U_ImpressaoEdoc.h"
#include "module/edoc_control/U_eDocComum.h"
#include "module/framework/U_Preview.h"
#include "module/framework/U_TAVRO.h"
#include "platform/data/DBTables.h"
#include "platform/report/DataSetRowSource.h"
#include "platform/report/Report.h"
#include "platform/rtl/SysUtils.h"

namespace edocimp {

namespace {

// manual 0: the CT-e of key 5; 1: the manual CT-e of key 25.
const QString kDacteConferencia = QStringLiteral(
    "SELECT C.ID_CTE, C.NUMERO_DOCUMENTO, C.SERIE, C.CHAVE_ACESSO, C.DATA_EMISSAO, C.SITUACAO,\n"
    "       DECODE(C.SITUACAO, 'D', 'Em Digitação', 'P', 'Em Processamento', 'A', 'Autorizado', 'C', 'Cancelado',\n"
    "              'R', 'Denegado', C.SITUACAO) SITUACAO_CTE,\n"
    "       EN.NOME NOME_TOMADOR, C.UF_INICIO || ' / ' || C.UF_FIM PERCURSO,\n"
    "       C.VALOR_PRESTACAO_SERVICO_TOTAL VALOR_PREST_SERVICO_TOTAL, C.VALOR_PRESTACAO_SERV_RECEBER,\n"
    "       C.BASE_CALCULO_ICMS ICMS_BASE_CALCULO, C.ALIQUOTA_ICMS ICMS_ALIQUOTA, C.VALOR_ICMS ICMS_VALOR,\n"
    "       C.VALOR_CARGA VALOR_TOTAL_CARGA, E.RAZAO_SOCIAL NOME_EMITENTE\n"
    "  FROM TAVRO_FIS.CTE C, TAVRO_FIS.EMPRESA E, TAVRO_VEN.ENTIDADE EN\n"
    " WHERE C.ID_CTE IN (SELECT I.NUMERO FROM TAVRO.CLAUSULA_IN I WHERE I.CHAVE = DECODE(:MANUAL, 1, 25, 5))\n"
    "   AND E.CODIGO_EMPRESA (+) = C.CODIGO_EMPRESA\n"
    "   AND EN.ID_ENTIDADE (+) = C.ID_TOMADOR\n"
    " ORDER BY C.NUMERO_DOCUMENTO, C.ID_CTE");

// The documents the CT-e carries.
const QString kDocDacte = QStringLiteral(
    "SELECT D.ID_CTE_DOCUMENTO,\n"
    "       'CHAVE: ' || D.NFE_CHAVE_ACESSO || ' NF ' || SUBSTR(D.NFE_CHAVE_ACESSO, 26, 9) DESC_DOC_NFE,\n"
    "       DECODE(D.NFE_CHAVE_ACESSO, NULL, 'NF', 'NFe') TP_DOC,\n"
    "       (SELECT EN.CPF_CNPJ FROM TAVRO_FIS.CTE C, TAVRO_VEN.ENTIDADE EN\n"
    "         WHERE C.ID_CTE = D.ID_CTE AND EN.ID_ENTIDADE = C.ID_REMETENTE) RETIRADA_CNPJ,\n"
    "       D.SERIE || '/' || D.NUMERO_DOCUMENTO DESC_NF, D.NFE_CHAVE_ACESSO\n"
    "  FROM TAVRO_FIS.CTE_DOCUMENTO D\n"
    " WHERE D.ID_CTE = :ID_CTE\n"
    " ORDER BY D.ID_CTE_DOCUMENTO");

// The vehicles of the CT-e, the kind as the CT-e's TX2 writes it (a trailer without wheel type).
const QString kDacteTransportador = QStringLiteral(
    "SELECT V.ID_CTE_VEICULO, DECODE(NVL(V.TIPO_RODADO, '00'), '00', 'Reboque', 'Tração') TIPO_VEICULO,\n"
    "       V.TIPO_RODADO, V.PLACA, V.UF, V.PROPRIETARIO_RNTRC RNTRC\n"
    "  FROM TAVRO_FIS.CTE_VEICULO V\n"
    " WHERE V.ID_CTE = :ID_CTE\n"
    " ORDER BY V.ID_CTE_VEICULO");

// The value components of the service, as the CT-e's TX2 reads them.
const QString kServicoDacte = QStringLiteral(
    "SELECT S.ID_CTE_SERVICO_COMPONENTE, M.NOME_MATERIAL NOME_COMPONENTE, S.VALOR VALOR_COMPONENTE\n"
    "  FROM TAVRO_FIS.CTE_SERVICO_COMPONENTE S, TAVRO_FIS.CTE_COMPONENTE_TRANSPORTE T, TAVRO_MAT.MATERIAL M\n"
    " WHERE S.ID_CTE = :ID_CTE\n"
    "   AND T.ID_CTE_COMPONENTE_TRANSPORTE = S.ID_CTE_COMPONENTE_TRANSPORTE\n"
    "   AND M.SEQUENCIAL_MATERIAL = T.SEQUENCIAL_MATERIAL\n"
    " ORDER BY S.ID_CTE_SERVICO_COMPONENTE");

}  // namespace

// The two reports, their rows and the page counter the header bands share.
class DacteConferencia {
public:
  DacteConferencia() {
    const struct {
      TppReport* relatorio;
      const char *nome, *cabecalho, *logo, *documento;
    } relatorios[] = {{&DacteConferenciaRel, "DacteConferencia", "ppHeaderBand1", "ppImage2", "ppDetailBand6"},
                      {&ppRCT, "ppRCT", "ppHeaderBand7", "ppImage4", "ppDetailBand16"}};
    for (const auto& r : relatorios) {
      CarregarLayout(*r.relatorio, QString::fromLatin1(r.nome));
      rpt::Report& d = r.relatorio->Design();
      d.SetSource(d.source, &ctes);
      d.SetSource(QStringLiteral("Q_DocDacte"), &docs);
      d.SetSource(QStringLiteral("Q_DacteTransportador"), &veiculos);
      d.SetSource(QStringLiteral("Q_ServicoDacte"), &servicos);
      // The engine lays a report out more than once (page totals): each pass counts afresh.
      d.beforePrint = [this](rpt::Report&) { pagina = 0; };
      const QString logo = QString::fromLatin1(r.logo);
      if (rpt::Band* b = d.FindBand(QString::fromLatin1(r.cabecalho)))
        b->beforePrint = [this, &d, logo](rpt::Band& band, bool&) {
          // The company's logo at the first print of this report only.
          if (rpt::Element* img = d.FindElement(logo); img && img->enabled && img->tag == 0) {
            img->tag = 1;
            ++logos;
            try {
              if (const std::unique_ptr<QImage> imagem = LogotipoEmpresa()) {
                QBuffer png(&img->picture);
                png.open(QIODevice::WriteOnly);
                imagem->save(&png, "PNG");
              }
            } catch (...) {
            }
          }
          ++pagina;
          if (rpt::Element* l = band.Find(QStringLiteral("ppLabelPagina"))) l->text = QStringLiteral("1/") + QString::number(pagina);
        };
      if (rpt::Band* b = d.FindBand(QStringLiteral("ppDetailBand4")))
        b->beforePrint = [this](rpt::Band&, bool&) {
          // The documents, vehicles and service components of the CT-e the band prints.
          const int id = Q_DacteConferencia->FieldByName(QStringLiteral("ID_CTE"))->AsInteger();
          for (TQuery* q : {Q_DocDacte.get(), Q_DacteTransportador.get(), Q_ServicoDacte.get()}) {
            q->Close();
            q->ParamByName(QStringLiteral("ID_CTE")).SetAsInteger(id);
            q->Open();
          }
        };
      // A document with its key shows the key; one without, its number and issuer.
      for (int i = 0; i < d.BandCount(); ++i)
        for (rpt::SubReport& s : d.BandAt(i).SubReports())
          if (s.detail && s.source == QLatin1String("Q_DocDacte"))
            s.detail->beforePrint = [this](rpt::Band& band, bool&) {
              const bool semChave = Q_DocDacte->FieldByName(QStringLiteral("NFE_CHAVE_ACESSO"))->IsNull();
              for (const char* n : {"ppDBDocumentoDescricao", "ppDBcpfEmitente"})
                if (rpt::Element* e = band.Find(QString::fromLatin1(n))) e->enabled = semChave;
              if (rpt::Element* e = band.Find(QStringLiteral("ppDBChave"))) e->enabled = !semChave;
            };
    }
    Q_DacteConferencia->AfterOpen = [this](TDataSet*) {
      for (const char* c : {"ICMS_BASE_CALCULO", "ICMS_ALIQUOTA", "ICMS_ALIQUOTA_REDUCAO", "ICMS_VALOR", "VALOR_TOTAL_CARGA",
                            "CTESUB_VALOR_DOCUMENTO", "VALOR_PRESTACAO_SERV_RECEBER", "VALOR_PREST_SERVICO_TOTAL"})
        if (TField* f = Q_DacteConferencia->FindField(QString::fromLatin1(c))) f->SetDisplayFormat(QStringLiteral("#,0.00"));
    };
  }

  // Steps 6 and 7 of the CT-e preview: each report when its key has rows.
  void Mostrar(TComponent* dono, const std::function<void(bool)>& habilitar) {
    for (int manual = 0; manual <= 1; ++manual) {
      Q_DacteConferencia->Close();
      Q_DacteConferencia->ParamByName(QStringLiteral("MANUAL")).SetAsInteger(manual);
      Q_DacteConferencia->Open();
      if (Q_DacteConferencia->IsEmpty()) continue;
      TppReport& r = manual ? ppRCT : DacteConferenciaRel;
      habilitar(false);
      struct Religa {
        const std::function<void(bool)>& habilitar;
        ~Religa() { habilitar(true); }
      } religa{habilitar};
      r.DeviceType = QStringLiteral("Screen");
      TF_Preview preview(dono);
      preview.Execute(r);
    }
    pagina = 0;
  }

  std::unique_ptr<TQuery> Q_DacteConferencia{NovaConsulta(kDacteConferencia)};
  std::unique_ptr<TQuery> Q_DocDacte{NovaConsulta(kDocDacte)};
  std::unique_ptr<TQuery> Q_DacteTransportador{NovaConsulta(kDacteTransportador)};
  std::unique_ptr<TQuery> Q_ServicoDacte{NovaConsulta(kServicoDacte)};
  rpt::DataSetRowSource ctes{*Q_DacteConferencia}, docs{*Q_DocDacte}, veiculos{*Q_DacteTransportador},
      servicos{*Q_ServicoDacte};
  TppReport DacteConferenciaRel, ppRCT;
  int pagina = 0, logos = 0;
};

std::function<void()> NovaDacteConferencia(TComponent* dono, std::function<void(bool)> habilitar) {
  // Made at the first preview and kept with the form.
  auto estado = std::make_shared<std::unique_ptr<DacteConferencia>>();
  return [dono, habilitar = std::move(habilitar), estado] {
    if (!*estado) *estado = std::make_unique<DacteConferencia>();
    (*estado)->Mostrar(dono, habilitar);
  };
}

}  // namespace edocimp
