// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <array>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include <QWidget>

#include "store/persona.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace tulmira {

struct Agregado;
enum class LimiteRegistros;
class BotonAjustado;
class EjecucionVdirsyncer;
class LecturaImportacion;
class ListaDesplegable;

// Where the help line at the bottom of the window sends the user.
inline constexpr char kDireccionAyuda[] = "https://tulmira.github.io/ayuda";

// The one window. Its controls are the only state kept between events; each handler opens the
// files it needs and closes them before it returns.
class frmPersonas : public QWidget {
    Q_OBJECT

public:
    explicit frmPersonas(QWidget* padre = nullptr);
    // Cancels a reading or a run of vdirsyncer still under way.
    ~frmPersonas() override;

    // The handlers. Those that run one another let a storage error or a refusal pass, so a
    // chain stops at the failing step; only the connections to user actions catch, and modify,
    // which takes its append back when its delete step fails.
    void Form_Load();
    void cmdLimpiar_Click();
    void cmdAltas_Click();
    void cmdVerlista_Click();
    void list1_Click();
    void cmdModificar_Click();
    void cmdBajas_Click();

    // Reads the vCard files while the event loop runs, then asks whether to import their
    // contacts; after an import the list is loaded as "Cargar lista de contactos" does. Reports
    // whatever stops it; never throws. A proposal made while another is under way waits for it;
    // one of no files does nothing.
    void ProponerImportacion(const std::vector<std::filesystem::path>& archivos);

signals:
    // A proposal has ended: imported, declined, cancelled or stopped by an error.
    void PropuestaTerminada();
    // A sync picked from the menu has ended: done, cancelled or stopped by an error; one that
    // the window's closing cancels ends without it.
    void SincronizacionTerminada();

protected:
    // Right-click on the background, outside every control, or the menu key where the focused
    // control has no menu of its own: import, export and sync.
    void contextMenuEvent(QContextMenuEvent* evento) override;
    // Cancels a run of vdirsyncer under way and waits for it to end; nothing is merged after.
    void closeEvent(QCloseEvent* evento) override;
    // Only local vCard files (.vcf, .vcard), dropped anywhere the controls leave to the window.
    void dragEnterEvent(QDragEnterEvent* evento) override;
    void dragMoveEvent(QDragMoveEvent* evento) override;
    void dropEvent(QDropEvent* evento) override;

private:
    void CrearControles();
    void OrdenarTabulacion();
    void ConectarEventos();

    // Runs a handler for a user action and reports whatever stopped it.
    void Ejecutar(void (frmPersonas::*manejador)());
    void Ejecutar(const std::function<void()>& accion);

    void LeerSiguiente();
    void LecturaTerminada();
    void Importar(LecturaImportacion& lectura);
    void ImportarDeMenu();
    void ExportarDeMenu();

    // The sync with a vdir: vdirsyncer on the vdir's pair, when it has one, then the merge of
    // personas.dat and the vdir, then vdirsyncer again; without a pair, the merge alone. The
    // list is loaded after, and the summary shown.
    struct EstadoSincronizacion;
    void SincronizarDeMenu();
    void IniciarVdirsyncer();
    void VdirsyncerTerminado();
    void TrasPrimeraPasada(const EjecucionVdirsyncer& ejecucion);
    void TrasSegundaPasada(const EjecucionVdirsyncer& ejecucion);
    void SincronizarSinVdirsyncer(std::unique_ptr<EstadoSincronizacion> estado);
    void MostrarResumen(const EstadoSincronizacion& estado, const QString& nota, bool aviso);

    // Steps 1 to 4 of add, shared with modify: append the boxes' contact, then empty the boxes.
    // Returns what the append needs to be taken back. With LimiteRegistros::Capacidad, refuses
    // the append when the file already holds kCapacidad contacts.
    Agregado AgregarDesdeCajas(LimiteRegistros limite);
    // Refuses an append that would leave more contacts in the file than the list can load.
    void ComprobarCapacidad();
    // The delete step, shared with modify: removes entry k from the list, then record k from the
    // file only if it is still the record the entry was loaded from; false if it was not.
    bool EliminarEntrada(int k);
    // Modify's delete step deleted nothing (`causa` says why; empty when record k had changed):
    // takes the append back if the file is still what it left, puts the edit back in the boxes,
    // and says what became of the file.
    void DeshacerModificacion(int k, const Persona& anterior, const Agregado& agregado,
                              const std::array<QString, kNumeroCampos>& edicion,
                              const QString& causa);
    // The record list entry k was loaded from.
    Persona RegistroDeEntrada(int k) const;
    // Whether record k of the file is still, field by field, the record list entry k was loaded
    // from.
    bool ListaAlDia(int k);
    // Says the list no longer matches the file, that nothing was changed, and loads it again.
    void RecargarListaDesactualizada(const QString& apellido);

    std::array<QLineEdit*, kNumeroCampos> Text1{};
    BotonAjustado* cmdAltas = nullptr;
    BotonAjustado* cmdModificar = nullptr;
    BotonAjustado* cmdBajas = nullptr;
    BotonAjustado* cmdVerlista = nullptr;
    BotonAjustado* cmdLimpiar = nullptr;
    ListaDesplegable* list1 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* Label5 = nullptr;
    QLabel* Label6 = nullptr;

    std::unique_ptr<LecturaImportacion> m_lectura;
    std::deque<std::vector<std::filesystem::path>> m_pendientes;
    // A sync under way, and its run of vdirsyncer while there is one.
    std::unique_ptr<EstadoSincronizacion> m_sincronizacion;
    std::unique_ptr<EjecucionVdirsyncer> m_vdirsyncer;
};

}  // namespace tulmira
