#pragma once
// "Parâmetros de Impressão do Certificado / Guia": the print parameters of one NF-e's sanitary
// certificate or transit guide, the summary of its products, the dot-matrix page set for the
// installation's layout and the print routine that the installation registered under the
// configured name. The routines print through the public operations below.
#include <QString>

#include <functional>
#include <memory>
#include <vector>

#include "module/framework/C_Print_Form.h"

class TQuery;
class TRadioGroup;
class TEdit;
class TMaskEdit;
class TMemo;
class TLabel;
class TNumEdit;
class TPanel;
class TRDprint;
class TF_Rel_Nota_Avulsa_Certificado_Inspecao;

// The print routines of certificates and guides, by name. An installation registers its own
// in code; the configured name (trimmed) picks one. Nothing is looked up among symbols.
using TRotinaCertificado = std::function<void(TF_Rel_Nota_Avulsa_Certificado_Inspecao& Form)>;
void RegistraRotinaCertificado(const QString& Nome, TRotinaCertificado Rotina);
void RemoveRotinaCertificado(const QString& Nome);
const TRotinaCertificado* RotinaCertificado(const QString& Nome);

// The page a routine prints on: lines, columns, lines per inch, characters per inch.
struct TGeometriaCertificado {
  int linhas, colunas, lpi, cpi;
  bool operator==(const TGeometriaCertificado&) const = default;
};

class TF_Rel_Nota_Avulsa_Certificado_Inspecao : public TF_Print_Form {
public:
  enum TDocumento { dcGuia = 0, dcCertificado = 1 };

  explicit TF_Rel_Nota_Avulsa_Certificado_Inspecao(TComponent* AOwner = nullptr);
  ~TF_Rel_Nota_Avulsa_Certificado_Inspecao() override;
  QString ClassName() const override { return QStringLiteral("TF_Rel_Nota_Avulsa_Certificado_Inspecao"); }

  // The NF-e printed: its company, the outgoing invoice's key and number. The company's name
  // and city are read by the code.
  void DefineNota(int CodigoEmpresa, double NotaSaida, double NumeroNota);

  void FormShow(TObject* Sender) override;
  void B_VisualizaClick(TObject* Sender) override;
  void B_ImprimeClick(TObject* Sender) override;

  // The page of a document's routine; guide layout 11 depends on the edible flag.
  static TGeometriaCertificado Geometria(TDocumento Documento, const QString& Rotina, int Comestivel);

  // ---- print operations for the routines
  void ImprimeTotaisCertificadoSanitario();
  void ImprimeTotaisGuiaTransitoA();
  void ImprimeTotaisGuiaTransitoA2();
  void ImprimeTotaisCertificadoSanitarioB();
  void ImprimeTotaisGuiaTransitoB();
  void ImprimeTotaisGuiaTransitoC();
  void VerificaDiversos();
  int VerificaProdutoComestivelNaoComestivel();
  static QString RemoveChar(const QString& Texto);

  // ---- inputs
  TPanel* Panel_Parametros;
  TRadioGroup* rgTipoDocumento;
  TEdit* edSerie;
  TNumEdit* edGrau1;
  TEdit* edGrau2;
  TNumEdit* edVias;
  TMaskEdit* edHoraLacre;
  TEdit* edNumeroLacre;
  TEdit* edtEstabelecimentoOrigem;
  TEdit* edMeioTransporte;
  TEdit* edPlaca;
  TMemo* Memo1;
  TLabel* lblSif;
  TEdit* EdtSif;

  TQuery* Q_Relatorio;
  TQuery* Q_RelatorioProdutoSIF;
  TQuery* Q_Parametro_Impressao;
  TQuery* Q_Verifica_Imprime_Dados;
  TRDprint* RDprint1;

  // ---- state the routines use
  int LinIni = 0, Lin = 0, Col = 0;
  double Total_Quantidade = 0, Total_Peso = 0, Total_Formulario_Qtde = 0, Total_Formulario_Peso = 0;
  QString Consignatario_Ini, Consignatario_Fim, Destino_Ini, Destino_Fim;
  bool ImprimeDiversos = false, ChecouDiversos = false;
  int layout_comestivel = 0;

  int CodigoEmpresa = 0;
  double NotaSaida = 0, NumeroNota = 0;
  QString NomeEmpresaNFe, CidadeNFe;

private:
  struct Bloco;
  void imprimeBloco(const Bloco& b);
  void despacha(bool preview);
  void executaRotina(TDocumento documento);
  bool imprimeDados() const;
  QString sqlRelatorio_;
  std::vector<std::unique_ptr<TQuery>> consultas_;
};

extern TF_Rel_Nota_Avulsa_Certificado_Inspecao* F_Rel_Nota_Avulsa_Certificado_Inspecao;

class TQuery;
// The managers' "Certificados": the dialog, modally, once per row of the selection (columns
// CODIGO_EMPRESA, SEQUENCIAL_NOTA, NUMERO_DOCUMENTO), created into the global and released.
void ImprimeCertificadosSelecao(TQuery& Selecao);
