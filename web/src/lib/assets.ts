import faviconUrl from "../assets/quorvane-favicon.png";
import heroUrl from "../assets/quorvane-hero.png";
import logoLightUrl from "../assets/quorvane-logo-light.png";

export { faviconUrl, heroUrl, logoLightUrl };
