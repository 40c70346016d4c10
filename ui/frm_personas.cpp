// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/frm_personas.h"

#include <cstdint>
#include <exception>
#include <optional>

#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QStandardPaths>
#include <QTimer>

#include "store/agregar.h"
#include "store/archivo_entrada.h"
#include "store/archivos.h"
#include "store/borrar.h"
#include "store/error_almacen.h"
#include "store/ordenar.h"
#include "textos/exportacion.h"
#include "textos/sincronizacion.h"
#include "textos/texto_error.h"
#include "textos/ventana.h"
#include "ui/ajustes.h"
#include "ui/boton_ajustado.h"
#include "ui/caja_texto.h"
#include "ui/configuracion_vdirsyncer.h"
#include "ui/dialogos_archivo.h"
#include "ui/ejecucion_vdirsyncer.h"
#include "ui/fuente_ayuda.h"
#include "ui/icono.h"
#include "ui/intercambio_vcard.h"
#include "ui/lectura_importacion.h"
#include "ui/lista_desplegable.h"
#include "ui/mensajes.h"
#include "ui/orden_rechazada.h"
#include "vcard/importacion.h"
#include "vcard/sincronizacion.h"

namespace tulmira {

struct frmPersonas::EstadoSincronizacion {
    // As the system takes it, and as the texts name it.
    std::filesystem::path directorio;
    std::string nombre;
    // vdirsyncer and the pair that syncs the directory; none without either.
    QString programa;
    std::optional<ParVdirsyncer> par;
    std::optional<SinVdirsyncer> sinVdirsyncer;
    // Once merged.
    bool fusionado = false;
    ResultadoSincronizacion resultado;
};

namespace {

QString TextoMostrado(std::u32string_view campo) {
    const std::u32string_view recortado = Recortar(campo);
    return QString::fromUcs4(recortado.data(), static_cast<qsizetype>(recortado.size()));
}

QString Texto(const std::string& texto) {
    return QString::fromStdString(texto);
}

QString TextoDeError(const ErrorAlmacen& error) {
    return Texto(TextoError(error));
}

QString ListaNoAlDia(const QString& apellido) {
    return Texto(TextoListaNoAlDia(apellido.toStdString(), kArchivoDatos));
}

QLabel* CrearEtiqueta(QWidget* padre, const char* nombre, const QString& texto, QRect rect) {
    auto* etiqueta = new QLabel(padre);
    etiqueta->setObjectName(QString::fromLatin1(nombre));
    // Before the text, which a change of format would lay out again.
    etiqueta->setTextFormat(Qt::PlainText);
    etiqueta->setText(texto);
    etiqueta->setGeometry(rect);
    return etiqueta;
}

BotonAjustado* CrearBoton(QWidget* padre, const char* nombre, const QString& texto, QRect rect) {
    auto* boton = new BotonAjustado(texto, padre);
    boton->setObjectName(QString::fromLatin1(nombre));
    boton->setGeometry(rect);
    // Enter and Esc press no button.
    boton->setAutoDefault(false);
    boton->setDefault(false);
    return boton;
}

}  // namespace

frmPersonas::frmPersonas(QWidget* padre) : QWidget(padre) {
    setWindowTitle(QStringLiteral("Tulmira"));
    setWindowIcon(IconoTulmira());
    setFixedSize(418, 369);
    setAcceptDrops(true);
    // The fixed layout is made for a 9 pt font; a larger desktop font would not fit it.
    QFont fuente = font();
    fuente.setPointSizeF(9);
    setFont(fuente);
    CrearControles();
    OrdenarTabulacion();
    ConectarEventos();
    Text1[0]->setFocus();
}

frmPersonas::~frmPersonas() {
    m_vdirsyncer.reset();
}

void frmPersonas::CrearControles() {
    struct Caja {
        int top;
        int width;
        int height;
    };
    constexpr std::array<Caja, kNumeroCampos> kCajas = {{
        {32, 107, 28},
        {88, 105, 33},
        {144, 105, 33},
        {208, 105, 33},
        {272, 105, 33},
    }};
    for (std::size_t i = 0; i < kNumeroCampos; ++i) {
        auto* caja = new CajaTexto(static_cast<int>(kAnchos[i]), this);
        caja->setObjectName(QStringLiteral("Text1_%1").arg(i));
        caja->setGeometry(24, kCajas[i].top, kCajas[i].width, kCajas[i].height);
        Text1[i] = caja;
    }

    cmdAltas = CrearBoton(this, "cmdAltas", QStringLiteral("Agregar contacto"), {152, 40, 105, 33});
    cmdModificar =
        CrearBoton(this, "cmdModificar", QStringLiteral("Modificar contacto"), {152, 80, 105, 33});
    cmdBajas =
        CrearBoton(this, "cmdBajas", QStringLiteral("Eliminar contacto"), {152, 120, 105, 33});
    cmdVerlista = CrearBoton(this, "cmdVerlista", QStringLiteral("Cargar lista de contactos"),
                             {152, 160, 105, 33});
    cmdLimpiar = CrearBoton(this, "cmdLimpiar", QStringLiteral("Limpiar"), {152, 200, 105, 33});

    list1 = new ListaDesplegable(this);
    list1->setObjectName(QStringLiteral("list1"));
    list1->setGeometry(296, 88, 97, 21);
    list1->setAccessibleName(QStringLiteral("Lista de contactos"));

    Label1 = CrearEtiqueta(this, "Label1", QStringLiteral("Apellido:"), {24, 16, 97, 17});
    Label2 = CrearEtiqueta(this, "Label2", QStringLiteral("Dirección:"), {24, 128, 105, 17});
    Label3 = CrearEtiqueta(this, "Label3", QStringLiteral("Nombre:"), {24, 72, 105, 17});
    Label4 = CrearEtiqueta(this, "Label4", QStringLiteral("Teléfono"), {24, 184, 97, 17});
    Label5 = CrearEtiqueta(this, "Label5", QStringLiteral("E-mail"), {24, 248, 97, 17});
    const std::array<QLabel*, kNumeroCampos> etiquetas = {Label1, Label3, Label2, Label4, Label5};
    // A box's accessible name is its label's text, as a button's is its caption: Qt gives both.
    for (std::size_t i = 0; i < kNumeroCampos; ++i) {
        etiquetas[i]->setBuddy(Text1[i]);
    }

    Label6 = CrearEtiqueta(
        this, "Label6",
        QStringLiteral("Para obtener ayuda, visite ") + QString::fromLatin1(kDireccionAyuda),
        {0, 336, 417, 25});
    Label6->setAlignment(Qt::AlignCenter);
    Label6->setFont(FuenteAyuda());
    QPalette paleta = Label6->palette();
    paleta.setColor(QPalette::WindowText, QColor(255, 0, 0));
    Label6->setPalette(paleta);
}

void frmPersonas::OrdenarTabulacion() {
    const std::array<QWidget*, 11> orden = {Text1[0],    Text1[1],   Text1[2],     Text1[3],
                                            Text1[4],    cmdAltas,   cmdModificar, cmdBajas,
                                            cmdVerlista, cmdLimpiar, list1};
    for (std::size_t i = 0; i + 1 < orden.size(); ++i) {
        setTabOrder(orden[i], orden[i + 1]);
    }
}

void frmPersonas::ConectarEventos() {
    connect(cmdLimpiar, &QPushButton::clicked, this,
            [this] { Ejecutar(&frmPersonas::cmdLimpiar_Click); });
    connect(cmdAltas, &QPushButton::clicked, this,
            [this] { Ejecutar(&frmPersonas::cmdAltas_Click); });
    connect(cmdVerlista, &QPushButton::clicked, this,
            [this] { Ejecutar(&frmPersonas::cmdVerlista_Click); });
    connect(cmdModificar, &QPushButton::clicked, this,
            [this] { Ejecutar(&frmPersonas::cmdModificar_Click); });
    connect(cmdBajas, &QPushButton::clicked, this,
            [this] { Ejecutar(&frmPersonas::cmdBajas_Click); });
    // activated, unlike currentIndexChanged, comes only from the user's pick, never from filling
    // the list in code.
    connect(list1, &QComboBox::activated, this, [this] { Ejecutar(&frmPersonas::list1_Click); });
}

void frmPersonas::Ejecutar(void (frmPersonas::*manejador)()) {
    Ejecutar([this, manejador] { (this->*manejador)(); });
}

void frmPersonas::Ejecutar(const std::function<void()>& accion) {
    try {
        accion();
    } catch (const ErrorAlmacen& error) {
        MostrarMensaje(this, Gravedad::Error, TextoDeError(error));
    } catch (const OrdenRechazada& rechazo) {
        MostrarMensaje(this, Gravedad::Aviso, rechazo.Mensaje());
    } catch (const std::exception& error) {
        MostrarMensaje(this, Gravedad::Error, Texto(TextoErrorInesperado(&error)));
    } catch (...) {
        MostrarMensaje(this, Gravedad::Error, Texto(TextoErrorInesperado(nullptr)));
    }
}

void frmPersonas::Form_Load() {}

void frmPersonas::cmdLimpiar_Click() {
    for (QLineEdit* caja : Text1) {
        caja->setText(QString());
    }
}

Agregado frmPersonas::AgregarDesdeCajas(LimiteRegistros limite) {
    Persona p;
    for (std::size_t i = 0; i < kNumeroCampos; ++i) {
        AsignarCampo(p, i, Text1[i]->text().toStdU32String());
    }
    Agregado agregado;
    try {
        // The store counts again under its lock: another running copy may have added meanwhile.
        agregado = AgregarRegistro(kArchivoDatos, p, limite);
    } catch (const ErrorAlmacen& error) {
        if (error.Tipo() == TipoError::SinCapacidad) {
            throw OrdenRechazada(Texto(TextoSinCapacidad(kArchivoDatos)));
        }
        throw;
    }
    for (QLineEdit* caja : Text1) {
        caja->setText(QString());
    }
    return agregado;
}

void frmPersonas::ComprobarCapacidad() {
    if (!CabeOtroRegistro(kArchivoDatos)) {
        throw OrdenRechazada(Texto(TextoSinCapacidad(kArchivoDatos)));
    }
}

void frmPersonas::cmdAltas_Click() {
    ComprobarCapacidad();
    AgregarDesdeCajas(LimiteRegistros::Capacidad);
    cmdVerlista_Click();
}

void frmPersonas::cmdVerlista_Click() {
    OrdenarArchivo(kArchivoDatos);
    list1->clear();
    // Adding the first entry selects it; a loaded list has nothing selected, even if the
    // listing stops half-way.
    try {
        // No file is left open here: every store operation closes its files when it ends, even on
        // an error.
        ArchivoEntrada entrada(kArchivoDatos);
        while (!entrada.Fin()) {
            const Persona p = entrada.Leer();
            // The record as read, for the check that the file still holds it there.
            list1->addItem(TextoMostrado(p.Apellido.Texto()), QVariant::fromValue(p));
        }
    } catch (...) {
        list1->setCurrentIndex(-1);
        throw;
    }
    list1->setCurrentIndex(-1);
}

void frmPersonas::list1_Click() {
    const int k = list1->currentIndex();
    Persona p;
    {
        ArchivoEntrada entrada(kArchivoDatos);
        // Read first, test for the end afterwards: a file that ends before k shows its last record.
        // The counter is 8 bits, as the deletion's: past the 256th record it overflows.
        std::uint8_t contador = 0;
        do {
            p = entrada.Leer();
            if (contador == k) {
                break;
            }
            if (contador == UINT8_MAX) {
                throw ErrorAlmacen(TipoError::Desbordamiento, kArchivoDatos);
            }
            ++contador;
        } while (!entrada.Fin());
    }
    for (std::size_t i = 0; i < kNumeroCampos; ++i) {
        Text1[i]->setText(TextoMostrado(TextoCampo(p, i)));
        // A text wider than its box is shown from its start.
        Text1[i]->setCursorPosition(0);
    }
}

void frmPersonas::cmdModificar_Click() {
    const int k = list1->currentIndex();
    if (k == -1) {
        // Without a selection modify only appends: the list shows the change at the next load.
        ComprobarCapacidad();
        AgregarDesdeCajas(LimiteRegistros::Capacidad);
        return;
    }
    if (!ListaAlDia(k)) {
        // Checked before the append too: in a file that has shrunk, the appended contact could
        // itself land at position k and be the one deleted.
        RecargarListaDesactualizada(list1->itemText(k));
        return;
    }
    const Persona anterior = RegistroDeEntrada(k);
    std::array<QString, kNumeroCampos> edicion;
    for (std::size_t i = 0; i < kNumeroCampos; ++i) {
        edicion[i] = Text1[i]->text();
    }
    const Agregado agregado = AgregarDesdeCajas(LimiteRegistros::Ninguno);
    // The old version is deleted next, so the file ends where it was.
    bool borrado = false;
    QString causa;
    try {
        borrado = EliminarEntrada(k);
    } catch (const ErrorAlmacen& error) {
        causa = Texto(TextoFalloAlBorrarAnterior(
            TextoMostrado(anterior.Apellido.Texto()).toStdString(), TextoError(error)));
    }
    if (!borrado) {
        DeshacerModificacion(k, anterior, agregado, edicion, causa);
        return;
    }
    cmdVerlista_Click();
    cmdLimpiar_Click();
}

void frmPersonas::DeshacerModificacion(int k, const Persona& anterior, const Agregado& agregado,
                                       const std::array<QString, kNumeroCampos>& edicion,
                                       const QString& causa) {
    for (std::size_t i = 0; i < kNumeroCampos; ++i) {
        Text1[i]->setText(edicion[i]);
    }
    const QString apellido = TextoMostrado(anterior.Apellido.Texto());
    bool deshecho = false;
    QString falloAlDeshacer;
    try {
        deshecho = DeshacerAgregado(kArchivoDatos, agregado);
    } catch (const ErrorAlmacen& error) {
        falloAlDeshacer = TextoDeError(error);
    }
    if (deshecho && causa.isEmpty()) {
        RecargarListaDesactualizada(apellido);
        return;
    }
    if (deshecho) {
        // The file is back as it was when entry k was checked: the entry returns, still selected,
        // so that the same modify can be tried again.
        list1->insertItem(k, apellido, QVariant::fromValue(anterior));
        list1->setCurrentIndex(k);
        MostrarMensaje(this, Gravedad::Error,
                       Texto(TextoModificacionDeshecha(causa.toStdString())));
        return;
    }
    // Whatever changed the file after the append (another program, or the delete step itself
    // before it failed), the old version may still be there: neither is claimed.
    const QString motivo = causa.isEmpty() ? ListaNoAlDia(apellido) : causa;
    MostrarMensaje(this, Gravedad::Error,
                   Texto(TextoModificacionAMedias(motivo.toStdString(), kArchivoDatos,
                                                  falloAlDeshacer.toStdString())));
    cmdVerlista_Click();
}

Persona frmPersonas::RegistroDeEntrada(int k) const {
    return list1->itemData(k).value<Persona>();
}

bool frmPersonas::ListaAlDia(int k) {
    ArchivoEntrada entrada(kArchivoDatos);
    for (int i = 0; i < k; ++i) {
        if (entrada.Fin()) {
            return false;
        }
        entrada.Leer();
    }
    if (entrada.Fin()) {
        return false;
    }
    // The whole record: a namesake may have moved into the position.
    return entrada.Leer() == RegistroDeEntrada(k);
}

void frmPersonas::RecargarListaDesactualizada(const QString& apellido) {
    MostrarMensaje(this, Gravedad::Aviso,
                   Texto(TextoListaRecargada(apellido.toStdString(), kArchivoDatos)));
    cmdVerlista_Click();
}

bool frmPersonas::EliminarEntrada(int k) {
    const Persona esperado = RegistroDeEntrada(k);
    list1->removeItem(k);
    // Removing the selected entry would select its neighbour, which is not the contact shown.
    list1->setCurrentIndex(-1);
    // Deleting by position is safe only while the list still matches the file; the store checks
    // and deletes under one lock.
    return BorrarRegistroSi(static_cast<std::int16_t>(k), esperado);
}

void frmPersonas::cmdBajas_Click() {
    const int k = list1->currentIndex();
    if (k == -1) {
        return;
    }
    const QString apellido = list1->itemText(k);
    // Checked first as well, so that an out-of-date list or an unreadable file stops the delete
    // before the entry leaves the list.
    if (!ListaAlDia(k) || !EliminarEntrada(k)) {
        RecargarListaDesactualizada(apellido);
        return;
    }
    cmdVerlista_Click();
    cmdLimpiar_Click();
}

void frmPersonas::ProponerImportacion(const std::vector<std::filesystem::path>& archivos) {
    if (archivos.empty()) {
        return;
    }
    m_pendientes.push_back(archivos);
    if (!m_lectura) {
        LeerSiguiente();
    }
}

void frmPersonas::LeerSiguiente() {
    m_lectura = std::make_unique<LecturaImportacion>(this, std::move(m_pendientes.front()));
    m_pendientes.pop_front();
    // Queued, so that the reading is not within its own signal when it is destroyed here.
    connect(m_lectura.get(), &LecturaImportacion::Terminada, this, &frmPersonas::LecturaTerminada,
            Qt::QueuedConnection);
}

void frmPersonas::LecturaTerminada() {
    Ejecutar([this] { Importar(*m_lectura); });
    m_lectura.reset();
    emit PropuestaTerminada();
    if (!m_pendientes.empty()) {
        LeerSiguiente();
    }
}

void frmPersonas::Importar(LecturaImportacion& lectura) {
    const std::unique_ptr<Importacion> importacion = lectura.Resultado();
    if (importacion && ImportarConPregunta(this, *importacion, lectura.Archivos())) {
        cmdVerlista_Click();
    }
}

void frmPersonas::ImportarDeMenu() {
    std::vector<std::filesystem::path> archivos;
    for (const QString& archivo : ElegirArchivosVcard(this)) {
        archivos.emplace_back(QFile::encodeName(archivo).toStdString());
    }
    ProponerImportacion(archivos);
}

void frmPersonas::ExportarDeMenu() {
    const QString elegido =
        ElegirDestinoVcard(this, QDir::current().absoluteFilePath(QStringLiteral("contactos.vcf")));
    if (elegido.isEmpty()) {
        return;
    }
    const std::filesystem::path destino = RutaMostrada(QFile::encodeName(elegido).toStdString());
    const std::optional<std::size_t> exportados = ExportarContactos(destino);
    if (!exportados) {
        throw OrdenRechazada(Texto(TextoNoExportarADatos(NombreMostrado(destino))));
    }
    MostrarMensaje(this, Gravedad::Informacion,
                   Texto(TextoExportacion(*exportados, NombreMostrado(destino), kArchivoDatos)));
}

void frmPersonas::contextMenuEvent(QContextMenuEvent* evento) {
    // A control's own menu, when it has one, has already taken the event.
    if (evento->reason() == QContextMenuEvent::Mouse && childAt(evento->pos()) != nullptr) {
        return;
    }
    QMenu menu(this);
    const QAction* importar = menu.addAction(QStringLiteral("Importar contactos de vCard…"));
    const QAction* exportar = menu.addAction(QStringLiteral("Exportar contactos a vCard…"));
    QAction* sincronizar = menu.addAction(QStringLiteral("Sincronizar contactos…"));
    sincronizar->setEnabled(!m_sincronizacion);
    const QAction* elegida = menu.exec(evento->globalPos());
    if (elegida == importar) {
        Ejecutar(&frmPersonas::ImportarDeMenu);
    } else if (elegida == exportar) {
        Ejecutar(&frmPersonas::ExportarDeMenu);
    } else if (elegida == sincronizar) {
        Ejecutar(&frmPersonas::SincronizarDeMenu);
        if (!m_sincronizacion) {
            emit SincronizacionTerminada();
        }
    }
}

void frmPersonas::closeEvent(QCloseEvent* evento) {
    m_vdirsyncer.reset();
    m_sincronizacion.reset();
    QWidget::closeEvent(evento);
}

void frmPersonas::SincronizarDeMenu() {
    if (m_sincronizacion) {
        return;
    }
    QString directorio = DirectorioSincronizacion();
    bool recordado = true;
    if (directorio.isEmpty() || !QFileInfo(directorio).isDir()) {
        // Opens where the directory was, or at its nearest ancestor still there.
        QString propuesto = directorio.isEmpty() ? QDir::homePath() : directorio;
        while (!QFileInfo(propuesto).isDir() && QFileInfo(propuesto).absolutePath() != propuesto) {
            propuesto = QFileInfo(propuesto).absolutePath();
        }
        directorio = ElegirDirectorioSincronizacion(this, propuesto);
        if (directorio.isEmpty()) {
            return;
        }
        // The chooser names what it lists in UTF-8: a name that is not comes back as another,
        // which a sync would make a new directory of.
        if (directorio.contains(QChar::ReplacementCharacter) && !QFileInfo(directorio).isDir()) {
            MostrarMensaje(this, Gravedad::Aviso,
                           Texto(TextoDirectorioIlegible(NombreMostrado(
                               RutaMostrada(QFile::encodeName(directorio).toStdString())))));
            return;
        }
        recordado = RecordarDirectorioSincronizacion(directorio);
    }
    auto estado = std::make_unique<EstadoSincronizacion>();
    estado->directorio = RutaMostrada(QFile::encodeName(directorio).toStdString());
    estado->nombre = NombreMostrado(estado->directorio);
    if (!recordado) {
        // The sync goes on: only the next one is the worse for it.
        MostrarMensaje(this, Gravedad::Aviso,
                       Texto(TextoDirectorioNoRecordado(
                           estado->nombre,
                           NombreMostrado(QFile::encodeName(ArchivoAjustes()).toStdString()))));
    }
    estado->programa = QStandardPaths::findExecutable(QStringLiteral("vdirsyncer"));
    if (estado->programa.isEmpty()) {
        estado->sinVdirsyncer = SinVdirsyncer::NoInstalado;
    } else {
        estado->par = BuscarParVdirsyncer(directorio);
        if (!estado->par) {
            estado->sinVdirsyncer = SinVdirsyncer::SinPar;
        }
    }
    if (estado->sinVdirsyncer) {
        SincronizarSinVdirsyncer(std::move(estado));
        return;
    }
    m_sincronizacion = std::move(estado);
    IniciarVdirsyncer();
}

void frmPersonas::SincronizarSinVdirsyncer(std::unique_ptr<EstadoSincronizacion> estado) {
    estado->resultado = SincronizarVdir(kArchivoDatos, estado->directorio);
    MostrarResumen(*estado, {}, false);
}

void frmPersonas::IniciarVdirsyncer() {
    const EstadoSincronizacion& estado = *m_sincronizacion;
    m_vdirsyncer = std::make_unique<EjecucionVdirsyncer>(
        this, estado.programa, *estado.par,
        Texto(TextoEjecutandoVdirsyncer(estado.par->nombre.toStdString(), estado.fusionado)));
    // Queued, so that the run is not within its own signal when it is destroyed here.
    connect(m_vdirsyncer.get(), &EjecucionVdirsyncer::Terminada, this,
            &frmPersonas::VdirsyncerTerminado, Qt::QueuedConnection);
    m_vdirsyncer->Iniciar();
}

void frmPersonas::VdirsyncerTerminado() {
    // A run the window has already let go of, as it closed, has nothing more to do.
    if (!m_vdirsyncer || m_vdirsyncer->Resultado() == EjecucionVdirsyncer::Final::EnCurso) {
        return;
    }
    const std::unique_ptr<EjecucionVdirsyncer> ejecucion = std::move(m_vdirsyncer);
    if (m_sincronizacion->fusionado) {
        Ejecutar([this, &ejecucion] { TrasSegundaPasada(*ejecucion); });
    } else {
        Ejecutar([this, &ejecucion] { TrasPrimeraPasada(*ejecucion); });
    }
    if (!m_sincronizacion) {
        emit SincronizacionTerminada();
    }
}

void frmPersonas::TrasPrimeraPasada(const EjecucionVdirsyncer& ejecucion) {
    // The sync ends here, whatever stops it, unless the second run starts.
    std::unique_ptr<EstadoSincronizacion> estado = std::move(m_sincronizacion);
    switch (ejecucion.Resultado()) {
        case EjecucionVdirsyncer::Final::Cancelada:
            return;
        case EjecucionVdirsyncer::Final::Fallo:
            MostrarMensaje(
                this, Gravedad::Error,
                Texto(TextoFalloVdirsyncerAntes(estado->par->nombre.toStdString(),
                                                ejecucion.Fallo(), kArchivoDatos, estado->nombre)));
            return;
        case EjecucionVdirsyncer::Final::Bien:
        case EjecucionVdirsyncer::Final::EnCurso:
            break;
    }
    estado->resultado = SincronizarVdir(kArchivoDatos, estado->directorio);
    estado->fusionado = true;
    m_sincronizacion = std::move(estado);
    IniciarVdirsyncer();
}

void frmPersonas::TrasSegundaPasada(const EjecucionVdirsyncer& ejecucion) {
    const std::unique_ptr<EstadoSincronizacion> estado = std::move(m_sincronizacion);
    const std::string par = estado->par->nombre.toStdString();
    switch (ejecucion.Resultado()) {
        case EjecucionVdirsyncer::Final::Cancelada:
            MostrarResumen(*estado, Texto(TextoFalloVdirsyncerDespues(par, nullptr)), true);
            return;
        case EjecucionVdirsyncer::Final::Fallo:
            MostrarResumen(*estado, Texto(TextoFalloVdirsyncerDespues(par, &ejecucion.Fallo())),
                           true);
            return;
        case EjecucionVdirsyncer::Final::Bien:
        case EjecucionVdirsyncer::Final::EnCurso:
            break;
    }
    MostrarResumen(*estado, {}, false);
}

void frmPersonas::MostrarResumen(const EstadoSincronizacion& estado, const QString& nota,
                                 bool aviso) {
    Ejecutar(&frmPersonas::cmdVerlista_Click);
    QString texto = Texto(TextoSincronizacion(estado.resultado, kArchivoDatos, estado.nombre));
    if (estado.sinVdirsyncer) {
        texto +=
            u' ' + Texto(TextoSoloConDatos(*estado.sinVdirsyncer, kArchivoDatos, estado.nombre));
    }
    const std::vector<std::string> problemas = TextosProblemasSincronizacion(estado.resultado);
    if (!problemas.empty()) {
        texto += u'\n';
        for (const std::string& problema : problemas) {
            texto += u'\n' + Texto(problema);
        }
    }
    if (!nota.isEmpty()) {
        texto += QStringLiteral("\n\n") + nota;
    }
    MostrarMensaje(this, aviso || !estado.resultado.cabe ? Gravedad::Aviso : Gravedad::Informacion,
                   texto);
}

void frmPersonas::dragEnterEvent(QDragEnterEvent* evento) {
    if (!ArchivosVcardArrastrados(*evento->mimeData()).empty()) {
        evento->acceptProposedAction();
    }
}

void frmPersonas::dragMoveEvent(QDragMoveEvent* evento) {
    if (!ArchivosVcardArrastrados(*evento->mimeData()).empty()) {
        evento->acceptProposedAction();
    } else {
        evento->ignore();
    }
}

void frmPersonas::dropEvent(QDropEvent* evento) {
    const std::vector<std::filesystem::path> archivos =
        ArchivosVcardArrastrados(*evento->mimeData());
    if (archivos.empty()) {
        evento->ignore();
        return;
    }
    evento->acceptProposedAction();
    // After the drop has finished: the question's dialog would keep the dragging program waiting.
    QTimer::singleShot(0, this, [this, archivos] { ProponerImportacion(archivos); });
}

}  // namespace tulmira
