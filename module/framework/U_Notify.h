#pragma once
// The notification queue: e-mails are not sent here but queued in TAVRO.NOTIFICACAO with their
// files in TAVRO.NOTIFICACAO_ANEXO, for the sender outside the module. TF_Notify composes one
// subject and message for a list of recipient entities; other screens call `notificar` with
// notifications built in code, without showing the form.
#include <QString>
#include <QStringList>

#include <cstdint>

#include "module/framework/C_SingleForm.h"
#include "platform/rtl/Variant.h"

class TStringList;
class TQuery;
class TDataSource;
class TDBGrid;
class TDBLookupComboBox;
class TEdit;
class TMemo;
class TGroupBox;
class TPanel;
class TLabel;
class TOpenDialog;

// A variable as written in the text, and the value that replaces it.
class TTag {
public:
  Variant variavel;
  Variant valor;
};

// A recipient entity and its variables (the variable's text, with its TTag as object).
// Owns its tags.
class TEntidade {
public:
  TEntidade();
  ~TEntidade();
  TEntidade(const TEntidade&) = delete;
  TEntidade& operator=(const TEntidade&) = delete;

  // The result carries no information.
  bool adicionarTag(TTag* tag);
  bool adicionarTag(const Variant& variavel, const Variant& valor);

  Variant idEntidade;
  TStringList* ListaTags = nullptr;
};

// A file to send: its name, full path, size as text and the entity it goes to (0: every one).
class TAnexo {
public:
  Variant nomeArquivo;
  Variant caminhoArquivo;
  Variant tamanhoArquivo;
  Variant idEntidade;
};

// One notification. Owns its attachments (file name, with its TAnexo as object) and its
// Entidade.
class TNotificacoes {
public:
  TNotificacoes();
  ~TNotificacoes();
  TNotificacoes(const TNotificacoes&) = delete;
  TNotificacoes& operator=(const TNotificacoes&) = delete;

  Variant chave;
  Variant tabela;
  Variant remetente;
  Variant destinatario;  // addresses separated by ";"
  Variant assunto;
  Variant mensagem;
  Variant nome;
  Variant codigoEmpresa;
  Variant idProcesso;
  TStringList* ListaAnexos = nullptr;
  TEntidade* Entidade = nullptr;
};

// An address the sender can deliver to: at least 8 characters, one "@", a dot, no dot or "@"
// at either end nor a dot beside the "@", none of the accented letters and symbols refused.
bool ValidaEmail(const QString& Email);
// The file's size in bytes, -1 when it does not exist.
int64_t TamanhoArquivoBytes(const QString& arquivo);
// "1,46 Kb", "1024 Kb", "12 bytes"...
QString getTamanhoArquivoFormatado(const QString& Caminho);
// Every variable of the list (objects TTag) replaced in the text, ignoring case.
QString SubstituiVariavelMensagem(const TStringList* ListaTags, const QString& mensagemOriginal);

class TF_Notify : public TF_Single_Form5 {
public:
  explicit TF_Notify(TComponent* AOwner = nullptr);
  ~TF_Notify() override;
  QString ClassName() const override { return QStringLiteral("TF_Notify"); }

  // Prepares the composer for the process, the table the notifications refer to, the
  // recipients (entity id as text, with its TEntidade as object; the caller keeps them) and
  // the company; the caller then shows it modally.
  void gerenciarNotificacoes(double idTipoProcesso, const QString& tabela, TStringList* ListaEntidade,
                             double vCodigoEmpresa, bool vExibiListaAnexos);
  // Queues every notification of the list (objects TNotificacoes), each in one transaction
  // with its files. True when every one was queued; an empty list gives false. The ones not
  // queued are named in naoEnfileirados.
  bool notificar(TStringList* pListaNotificacoes);
  // Checks message, sender, subject and addresses of every notification; the first failure
  // shows its box and gives false.
  bool validarListaDeEmail(TStringList* pListaNotificacoes);
  void alimentarGridDestinatario(TStringList* ListaEntidade);
  void alimentarListaNotificacoes();
  void registrarEmailsDestinatarios();
  // Adds a copy of the attachment for the entity; a name already attached is refused.
  bool adicionarAnexo(const TAnexo* anexo, double idEntidade);
  void removerAnexo(const QString& arquivo);
  bool possuiDestinatarioSelecionado();

  void FormCreate(TObject* Sender) override;
  void FormShow(TObject* Sender) override;
  void FormDestroy(TObject* Sender) override;
  void btnEnviarClick(TObject* Sender);
  void btnLocalizarAssuntoClick(TObject* Sender);
  void btnEmailDestinatarioClick(TObject* Sender);
  void b_SelecionarTodosClick(TObject* Sender);
  void b_DesmarcarTodosClick(TObject* Sender);
  void b_InverterSelecaoClick(TObject* Sender);
  void btnAnexarArquivoClick(TObject* Sender);
  void btnRemoverAnexoClick(TObject* Sender);
  void lvAnexosDblClick(TObject* Sender);

  TSpeedButton* btnEnviar;
  TLabel* lblRemetente;
  TDBLookupComboBox* cmbRemetente;
  TLabel* lblAssunto;
  TEdit* edtAssunto;
  TSpeedButton* btnLocalizarAssunto;
  TLabel* lblMensagem;
  TMemo* meMensagens;
  TGroupBox* gbDestinatarios;
  TDBGrid* grdDestinatario;
  TSpeedButton* btnEmailDestinatario;
  TSpeedButton* b_SelecionarTodos;
  TSpeedButton* b_DesmarcarTodos;
  TSpeedButton* b_InverterSelecao;
  TPanel* pnlAnexo;
  TLabel* lblAnexo;
  // The attachment lines (columns "Arquivo" and "Tamanho"): a read-only grid over the rows
  // of cdsAnexos, the platform having no list view.
  TDBGrid* lvAnexos;
  TSpeedButton* btnAnexarArquivo;
  TSpeedButton* btnRemoverAnexo;
  TOpenDialog* opdCaminhoDocumento;

  TQuery* qryDestinatario;
  TQuery* qryRemetente;
  TQuery* qryEntidade;
  TQuery* qryInserirNotificacoes;
  TQuery* qryInserirAnexoNotificacao;
  TQuery* qryInserirEmailEntidade;
  TQuery* qryLocalizaEmailEntidade;
  TQuery* cdsAnexos;
  TDataSource* dsDestinatario;
  TDataSource* dsRemetente;
  TDataSource* dsAnexos;

  double idProcesso = 0;
  double codigoEmpresa = 0;
  QString vTabela;
  TStringList* listaNotificacoes = nullptr;
  TStringList* listaAnexos = nullptr;  // the form's attachments, owned by the form
  TStringList* ListaEntidades = nullptr;  // the caller's
  TNotificacoes* notificacoes = nullptr;
  // "chave - nome" of the notifications the last notificar could not queue.
  QStringList naoEnfileirados;

private:
  void liberaListaNotificacoes();
  void listaAnexoNaTela(const TAnexo* anexo);
  void marcaTodos(int como);
};
