#pragma once
// How a payable title is paid: one row of the detail's Q_Titulo_Modalidade edited on the page
// of its paying bank, with the sub-pages of the kinds of payment that bank offers.
#include "module/framework/C_DetailGrid2.h"

#include <memory>
#include <vector>

class TPanel;
class TPageControl;
class TTabSheet;
class TDBEdit;
class TDBText;
class TDBComboBox;
class TDBRadioGroup;
class TDBMemo;
class TComboBox;
class TMemo;
class TDataSource;
class TDataAware;
class TField;
class TQuery;
class TWinControl;
class TControl;
class Variant;
struct TPaginaBoleto;
struct TCodBarFEBRABAN;
class TComPort;
class TComDataPacket;

// The reader's row of Tavro_Pcp.PARAMETRO_BALANCA.
struct TParametrosLeitor {
  QString porta;
  int velocidade = 0, dados = 0;
  double parada = 0;
  QString paridade, fluxo;
};
// The port takes the settings it knows; an unknown speed, data bits or flow keeps the current one.
void AplicaParametrosLeitor(TComPort& porta, const TParametrosLeitor& p);
// The entry a reading goes to for a paying bank and modality; null for a bank without one.
const char* EntradaDoLeitor(int banco, const QString& leiautePagfor, const QString& modalidade);

// The longest PIX key of a key type ("01" telephone ... "04" random key).
int TamanhoChavePix(const QString& tipo);

class TF_Titulo_Pagar_Detalhe_Modalidade : public TF_DetailGrid2 {
public:
  explicit TF_Titulo_Pagar_Detalhe_Modalidade(TComponent* AOwner = nullptr);
  ~TF_Titulo_Pagar_Detalhe_Modalidade() override;
  QString ClassName() const override { return QStringLiteral("TF_Titulo_Pagar_Detalhe_Modalidade"); }

  // Binds every data control to the rows' data source.
  void LigaDados(TDataSource* ds);
  void FormShow(TObject* Sender) override;
  void Grava() override;
  void FormClose(TObject* Sender, TCloseAction& Action) override;
  // Closes the reader's port and opens it again with the workstation's settings.
  void AbreLeitor();
  void B_LeitorClick(TObject* Sender);
  void ComDataPacketLeitorPacket(TObject* Sender, const QString& Str);
  TComPort* ComPortLeitor = nullptr;
  TComDataPacket* ComDataPacketLeitor = nullptr;
  void B_GravaClick(TObject* Sender) override;
  // Shows the paying bank's page only.
  void MostraTabBanco();
  // Brings the bank page into line with the row's bank and modality, then fills the favoured
  // party, drawer and payer of a new row.
  void ConfiguraPaginaModalidade();
  // Reloads the database lists of the paying bank.
  void AbreListasPagamentoBanco();
  // Copies the slip-field grid into the row: every grid row, or the current one only.
  void SetaValorCampoBoleto(bool todosCampos);
  // Cuts the code of the paying bank's slip page into the row by the bar-code type's layout.
  void SetarCodBarraBoleto();
  // The bank's default bar-code type, 0 for none.
  static double TipoCodigoBarrasPadrao(const Variant& banco);
  // The paying bank's exit: proposes the supplier's bank, reads the bank's name and layout.
  void DBEdit2Exit();
  // The old Bradesco and HSBC pages show a modality's sub-page themselves; `mudou` is true on a
  // change of the list (with its writes), false on opening.
  void MostraSubpaginaBradesco(const QString& codigo, bool mudou);
  // The value edit's state for the row, the closed invoice and the old Bradesco sub-page.
  void AjustaValor();
  void MostraSubpaginaHSBC(const QString& codigo, bool mudou);
  // The handler of the list control `lista` after the user picked an entry.
  void ListaChange(const QString& lista);
  // Banco do Brasil's list: clears the payment code, writes the entry's code and defaults.
  void AplicaFormaLancamentoBB();
  // Writes the row's account, or its PIX key at the PIX banks, to the title's supplier.
  void B_AtualizaCadFornClick();
  // The key-type click of the Banrisul PIX panel: the account fields take typing only for
  // "Dados Bancários", no type, or a disabled group.
  void ckb_Banrisul_tipo_chave_pixClick();
  // The Banrisul and Safra clearing houses: PIX controls only with PIX, and PIX only for "45".
  void rgpBanrisulCamaraCompensacaoClick();
  // Small rules of the pages. The payee's person type on leaving a payee-name edit.
  void DBEdit32Exit();
  // HSBC: a service type left empty becomes "Pagamento de Fornecedores".
  void DBEdit5Exit();
  // The old Bradesco DOC page: which purpose group shows, the purpose, account and DOC/TED type
  // defaults, and the focus order between them.
  void AdrockRadioGroup2Click();
  void AdrockRadioGroup2Exit();
  void AdrockRadioGroup3Exit();
  void AdrockDBDateTimeEdit4Exit();
  // The old Bradesco DDA page: a document type for a shown document-type group.
  void cxDBRadioGroup10Exit();
  void AjustaCamposBanrisul();
  void AjustaCamposSafra();
  void AjustaCamposSofisa();
  void AjustaCamposSicoob();
  void AjustaCamposSicredi();

  // The built-in lists: GPS payment codes ("Código", "Descrição", "Tipo documento") and the
  // Citibank branches ("Código", "Filial").
  static QString ListaTipoDocUnb();
  static QString ListaFilialCitiBank();

  // Control of the form by name; a name the form lacks is a fault of the form.
  template <class T>
  T* Ctl(const char* nome) const;

  // What a bank page holds; index as in PaginasBanco().
  struct TPagina {
    TTabSheet* aba = nullptr;
    TDBComboBox* modalidade = nullptr;
    TPageControl* subpaginas = nullptr;
    std::vector<TTabSheet*> subs;
  };
  std::vector<TPagina> Paginas;
  // A slip page's supplier-bank and bar-code type controls.
  struct TPaginaTitulo;

  QString leiaute_pagfor;
  double NovoCodBanco = 0;

  TPanel* PanelBanco = nullptr;
  TDBEdit* DBEdit2 = nullptr;  // CODIGO_BANCO_MODALIDADE
  TSpeedButton* SpeedButton6 = nullptr;
  TSpeedButton* SpeedButton7 = nullptr;
  TDBText* DBTextBancoModalidade = nullptr;
  TDBEdit* DBEdit1 = nullptr;  // VALOR
  TDBComboBox* DBComboBox1 = nullptr;  // old Bradesco's modality list
  TQuery* Q_ModalidadePagFor = nullptr;
  TQuery* Q_FinalidadeDocPagto = nullptr;
  TQuery* Q_CompTipoServicoPagto = nullptr;
  TQuery* Q_FinalidadeTedPagto = nullptr;
  TQuery* Q_EmpresaLocal = nullptr;
  TQuery* Q_Grid = nullptr;
  std::unique_ptr<TDataSource> DS_Grid;
  TPageControl* PageControl1 = nullptr;
  TDBRadioGroup* rgpBanrisulCamaraCompensacao = nullptr;
  TDBRadioGroup* ckb_Banrisul_tipo_chave_pix = nullptr;
  TDBMemo* edt_Banrisul_chave_pix = nullptr;
  TSpeedButton* B_AtualizaCadForn = nullptr;
  TSpeedButton* B_Leitor = nullptr;
  // The favoured party's controls of every page: locked when the title names a favoured party.
  std::vector<TDBEdit*> EditsFavorecido;
  std::vector<TDBRadioGroup*> TiposPessoa;
  std::vector<TSpeedButton*> PesquisasBancoFavorecido;

private:
  QString V_ModalidadePagamento;
  bool travadas_ = false;
  bool favorecidoTravado_ = false;  // the favoured party's edits were locked by the last opening
  bool configurando_ = false;
  std::vector<std::unique_ptr<TQuery>> consultas_;
  std::unique_ptr<TDataSource> dsModalidades_;  // the pages were locked for a closed invoice's row
  QString SQL_TipoDocUnb, SQL_FilialCitiBank, SQL_Boleto;
  // Data controls bound to the title rather than the row.
  std::vector<TDataAware*> doTitulo_;

  TField* Campo(const char* nome) const;
  bool Inserindo() const;
  // A column as a number; empty is 0 (the query returns the favoured bank as text).
  double Numero(const char* nome) const;
  QString Codigo() const;
  void Limpa(std::initializer_list<const char*> campos);
  void Escreve(const char* campo, const QString& valor);
  void Vis(const char* nome, bool v);
  void Hab(const char* nome, bool v);
  void Legenda(const char* nome, const QString& texto);
  void HabOpcao(const char* grupo, int opcao, bool v);
  // Makes `sub` the active sub-page with its tab shown and hides the tabs of `outras`.
  void MostraSub(const char* sub, std::initializer_list<const char*> outras);
  void TabsSo(const char* controle, const char* sub);
  void ConfiguraBrasil();
  void ConfiguraSantander();
  void ConfiguraReal();
  void ConfiguraUnibanco();
  void ConfiguraBradesco();
  void ConfiguraCitibank();
  void AtualizaContaFornecedor();
  bool AtualizaFornecedor(TQuery& q);
  double FornecedorDoTitulo() const;
  // The key-type, key-press and exit rules of the four PIX keys.
  void LigaPix();
  void LigaRegrasCampos();
  void ConfiguraPaginaBanrisul();
  void ConfiguraPaginaSafra();
  void ConfiguraPaginaSofisa();
  void ConfiguraPaginaSicoob();
  void ConfiguraPaginaSicredi();
  void ConfiguraPaginaListada(int banco);
  void ConfiguraCreditoSafra();
  void ConfiguraPixBanrisul(bool pix);
  void ConfiguraItauBradesco(bool itau);
  // Runs the exit handler of a supplier-bank edit as leaving it would.
  void SaidaDe(const char* edit);
  void AplicaFavorecido();
  // The grid of the fields the row's bar-code type fills, with the row's values.
  void MontaGridCamposBoleto();
  const TPaginaBoleto* PaginaBoletoAtual() const;
  void CodigoBoletoSai(const TPaginaBoleto& p);
  void CodigoBoletoEnter(const TPaginaBoleto& p);
  void LigaBoletos();
  // The supplier-bank edits of the credit pages and the paying bank's search.
  void LigaBancos();
  void BancoCreditoSai(TDBEdit* edit, int saida);
  // The supplier-bank exit of a slip page: the bank's name and its default bar-code type.
  void BancoTituloSai(TDBEdit* edit);
  // Each slip page's supplier bank, bar-code type, their searches and the registry button.
  void LigaTitulos();
  void BancoTituloSai(const TPaginaTitulo& p);
  void TipoCodBarSai(const TPaginaTitulo& p);
  void PesquisaTipoCodBar(const TPaginaTitulo& p);
  // F3 clicks the button when it exists, is enabled and visible.
  void PesquisaPorF3(TObject* Sender, Word& Key, TSpeedButton* Button);
  void DBEdit115Exit();
  // Which edits of the paying bank's collection-code sub-page take typing: "B" the bar code,
  // any other letter the four blocks.
  void ConfiguraLayoutContasTributos(const QString& layout);
  // A collection code decomposed and verified; a refused one gets its box and aborts.
  TCodBarFEBRABAN DecompoeCodigoBarrasArrecadacao(const QString& codigo);
  bool CodigoBarrasTemVencimento(const QString& codigo);
  bool MontaContasTributos(TTabSheet* aba);
  void LigaContasTributos();
  // The layout switch of the paying bank's collection-code sub-page, by its radio group.
  void AplicaLayoutContasTributos();
  void LigaLeitor();
  // Tributes typed without a bar code: the tribute and IPVA sub-pages and their handlers.
  void MontaTributo(TTabSheet* aba);
  void LigaTributos();
  // The payment code's lookup on leaving its edit; the Sicredi page shows database errors.
  void ValidaCodigoPagamentoINSS(bool engoleErros = false);
  void PesquisaCodigoPagamentoINSS(TDBEdit* edit);
  void DBEdit11Exit();
  void psqCodPagGPSUnbClick();
  void psqTipoDocUnbClick();
  void PagamentoFGTSChange();
  std::unique_ptr<TDataSource> dsFinalidadeDoc_;
  std::unique_ptr<TQuery> Q_Parametro_Balanca;
  void CodigoArrecadacaoSai(int banco);
  void BlocoArrecadacaoSai(int banco, int indice);
  void dbeFilialCitiBankExit();
  void AjustaPorGrupos(int banco);

  void MontaSubpagina(TTabSheet* aba, const QString& pagina, int banco);
  TTabSheet* Sub(const char* nome) const;
  std::vector<TDataAware*> ligados_;
  std::vector<const char*> campos_;
  template <class T>
  T* Dado(T* c, const char* campo);
};
