from fastapi import APIRouter, Depends
from starlette import status

router = APIRouter()


@router.get("/feed", name="articles:get-user-feed-articles")
async def get_articles_for_user_feed(user=Depends(get_current_user)):
    return await feed(user)


@router.post("/{slug}/favorite", status_code=status.HTTP_200_OK, name="articles:mark-article-favorite")
async def mark_article_as_favorite(article=Depends(get_article_by_slug_from_path)):
    return await favorite(article)


@router.delete("/{slug}/favorite", name="articles:unmark-article-favorite")
async def remove_article_from_favorites(article=Depends(get_article_by_slug_from_path)):
    return await unfavorite(article)
