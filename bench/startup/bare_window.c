/* The reference for the start-up figures: a bare GTK window with one WebKitGTK view loading a
 * tiny page whose only script reports back at once. Reports like the app does under
 * QUORVANE_STARTUP_PROBE. */
#include <gtk/gtk.h>
#include <stdio.h>
#include <webkit2/webkit2.h>

static const char *kPage =
    "<!doctype html><html><head><title>bare</title></head><body><div id=root>bare</div>"
    "<script>window.webkit.messageHandlers.probe.postMessage('first');</script></body></html>";

static void on_message(WebKitUserContentManager *manager, JSCValue *value, gpointer data) {
  static gboolean reported = FALSE;
  (void)manager;
  (void)value;
  (void)data;
  if (reported) return;
  reported = TRUE;
  fprintf(stderr, "startup-probe first-script %lld\n", (long long)g_get_real_time());
  fflush(stderr);
}

int main(int argc, char **argv) {
  if (!gtk_init_check(&argc, &argv)) return 1;
  WebKitUserContentManager *content = webkit_user_content_manager_new();
  g_signal_connect(content, "script-message-received::probe", G_CALLBACK(on_message), NULL);
  webkit_user_content_manager_register_script_message_handler(content, "probe");
  GtkWidget *view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager", content, NULL));
  GtkWidget *window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1280, 800);
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
  webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), kPage, "about:blank");
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
